/*
 * Runs a receive batch as alternating phases: a header is requested, acknowledged and parsed, then
 * its file is created, filled block by block and closed, until a header phase reports the batch
 * done. Both phases share buffer_, blockAwaited_ and the error count with receiveBlock, and set
 * them up before their first request. Failures and aborts travel up as Flow values to
 * receiveBatch, which ends the transfer in one place.
 */
#include "serial/ymodem_engine.h"

#include <algorithm>
#include <new>

#include "serial/ymodem_header.h"
#include "serial/ymodem_protocol.h"

YmodemResult YmodemEngine::receiveBatch() {
    for (;;) {
        bool batchDone = false;
        Flow flow = headerPhase(batchDone);
        if (flow == Flow::goOn && batchDone) {
            return ymodemCompleted;
        }
        if (flow == Flow::goOn) {
            flow = dataPhase();
        }
        if (flow != Flow::goOn) {
            endWithCancel();
            return flow == Flow::aborted ? ymodemAborted : ymodemFailed;
        }
        io_.pause(1000);
    }
}

YmodemEngine::Flow YmodemEngine::headerPhase(bool& batchDone) {
    inDataPhase_ = false;
    // With nothrow a failed allocation gives null, so it ends through the cancel path like any
    // other failure instead of leaving by an exception.
    buffer_.reset(new (std::nothrow) uint8_t[ymodemLongBlock]);
    if (!buffer_) {
        show("Failed to allocate XFER buffer(s)");
        return Flow::failed;
    }
    blockAwaited_ = 0;
    consecutiveErrors_ = 0;
    if (Flow flow = sendRequest(); flow != Flow::goOn) {
        return flow;
    }
    Block block = receiveBlock();
    if (block == Block::failed || block == Block::aborted) {
        return block == Block::failed ? Flow::failed : Flow::aborted;
    }
    // Acknowledged before the block is looked at, so an EOT and the empty header that end the
    // batch get their ACK too.
    if (Flow flow = sendControl(ymodemAck); flow != Flow::goOn) {
        return flow;
    }
    if (block == Block::endOfFile) {
        batchDone = true;
        return Flow::goOn;
    }

    YmodemHeader header = parseYmodemHeader(buffer_.get(), static_cast<size_t>(blockLength_));
    if (header.name.empty()) {
        batchDone = true;
        return Flow::goOn;
    }
    fileName_ = strippedFileName(header.name);
    show("Stripped name: %s", fileName_.c_str());
    // A header without a length announces nothing: the previous file's length must not cut
    // this one.
    announcedLength_ = header.length;
    modificationTime_ = header.modificationTime;
    return Flow::goOn;
}

YmodemEngine::Flow YmodemEngine::dataPhase() {
    buffer_.reset(new (std::nothrow) uint8_t[ymodemLongBlock]);
    if (!buffer_) {
        show("Failed to allocate XFER buffer(s)");
        return Flow::failed;
    }
    consecutiveErrors_ = 0;
    blockAwaited_ = 1;
    show("Opening file %s", fileName_.c_str());
    // The file is created before the first data block is requested, so a name that cannot be
    // opened ends the transfer before any data is asked for.
    if (!io_.files.create(fileName_)) {
        show("Failed to open file");
        return Flow::failed;
    }
    fileOpen_ = true;
    inDataPhase_ = true;
    bytesReceived_ = 0;
    if (Flow flow = sendRequest(); flow != Flow::goOn) {
        return flow;
    }
    for (;;) {
        Block block = receiveBlock();
        if (block == Block::failed || block == Block::aborted) {
            return block == Block::failed ? Flow::failed : Flow::aborted;
        }
        if (block == Block::endOfFile) {
            if (Flow flow = sendControl(ymodemAck); flow != Flow::goOn) {
                return flow;
            }
            show("End of file, cleaning up");
            break;
        }
        if (Flow flow = writeBlockData(); flow != Flow::goOn) {
            return flow;
        }
    }
    // Cleared before closing: when close fails, endWithCancel must not close the same file a
    // second time.
    fileOpen_ = false;
    if (!io_.files.close(modificationTime_)) {
        show("Failed to write file");
        return Flow::failed;
    }
    return Flow::goOn;
}

YmodemEngine::Flow YmodemEngine::writeBlockData() {
    // With a known length the file gets exactly that many bytes: the padding of the last block,
    // and any block after the file is complete, write nothing.
    int64_t count = blockLength_;
    if (announcedLength_ > 0) {
        // With 1500 bytes announced and 1024-byte blocks, the first block writes 1024, the second
        // 476 and a third 0.
        count = std::clamp<int64_t>(announcedLength_ - bytesReceived_, 0, blockLength_);
    }
    if (count > 0 && !io_.files.write(buffer_.get(), static_cast<size_t>(count))) {
        show("Failed to write file");
        return Flow::failed;
    }
    bytesReceived_ += count;
    // The ACK follows the write, so the sender moves on only once the sink has accepted the data.
    if (Flow flow = sendControl(ymodemAck); flow != Flow::goOn) {
        return flow;
    }
    // Only a block both written and acknowledged clears the count; errors spread over several
    // tries at one block add up.
    consecutiveErrors_ = 0;
    return Flow::goOn;
}

void YmodemEngine::endWithCancel() {
    if (fileOpen_) {
        fileOpen_ = false;
        io_.files.close(modificationTime_);
    }
    // The result is ignored because the transfer is over either way. The pause comes before the
    // discard so that what the sender still transmits meanwhile is thrown away as well.
    sendCancel();
    io_.pause(1000);
    io_.line.discardInput();
    buffer_.reset();
}
