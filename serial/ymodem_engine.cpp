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
        io.pause(1000);
    }
}

YmodemEngine::Flow YmodemEngine::headerPhase(bool& batchDone) {
    inDataPhase = false;
    buffer.reset(new (std::nothrow) uint8_t[ymodemLongBlock]);
    if (!buffer) {
        show("Failed to allocate XFER buffer(s)");
        return Flow::failed;
    }
    blockAwaited = 0;
    consecutiveErrors = 0;
    if (Flow flow = sendRequest(); flow != Flow::goOn) {
        return flow;
    }
    Block block = receiveBlock();
    if (block == Block::failed || block == Block::aborted) {
        return block == Block::failed ? Flow::failed : Flow::aborted;
    }
    if (Flow flow = sendControl(ymodemAck); flow != Flow::goOn) {
        return flow;
    }
    if (block == Block::endOfFile) {
        batchDone = true;
        return Flow::goOn;
    }

    YmodemHeader header = parseYmodemHeader(buffer.get(), static_cast<size_t>(blockLength));
    if (header.name.empty()) {
        batchDone = true;
        return Flow::goOn;
    }
    fileName = strippedFileName(header.name);
    show("Stripped name: %s", fileName.c_str());
    // A header without a length announces nothing: the previous file's length must not cut
    // this one.
    announcedLength = header.length;
    modificationTime = header.modificationTime;
    return Flow::goOn;
}

YmodemEngine::Flow YmodemEngine::dataPhase() {
    buffer.reset(new (std::nothrow) uint8_t[ymodemLongBlock]);
    if (!buffer) {
        show("Failed to allocate XFER buffer(s)");
        return Flow::failed;
    }
    consecutiveErrors = 0;
    blockAwaited = 1;
    show("Opening file %s", fileName.c_str());
    if (!io.files.create(fileName)) {
        show("Failed to open file");
        return Flow::failed;
    }
    fileOpen = true;
    inDataPhase = true;
    bytesReceived = 0;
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
    fileOpen = false;
    return io.files.close(modificationTime) ? Flow::goOn : Flow::failed;
}

YmodemEngine::Flow YmodemEngine::writeBlockData() {
    // With a known length the file gets exactly that many bytes: the padding of the last block,
    // and any block after the file is complete, write nothing.
    int64_t count = blockLength;
    if (announcedLength > 0) {
        count = std::clamp<int64_t>(announcedLength - bytesReceived, 0, blockLength);
    }
    if (count > 0 && !io.files.write(buffer.get(), static_cast<size_t>(count))) {
        return Flow::failed;
    }
    bytesReceived += count;
    if (Flow flow = sendControl(ymodemAck); flow != Flow::goOn) {
        return flow;
    }
    consecutiveErrors = 0;
    return Flow::goOn;
}

void YmodemEngine::endWithCancel() {
    if (fileOpen) {
        fileOpen = false;
        io.files.close(modificationTime);
    }
    sendCancel();
    io.pause(1000);
    io.line.discardInput();
    buffer.reset();
}
