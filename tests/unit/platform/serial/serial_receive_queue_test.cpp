#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <thread>

#include "platform/serial/serial_receive_queue.h"

namespace {

bool readable(const SerialReceiveQueue& queue) {
    pollfd watched{queue.notifyDescriptor(), POLLIN, 0};
    return poll(&watched, 1, 0) == 1;
}

std::string takeAll(SerialReceiveQueue& queue) {
    uint8_t bytes[64];
    const std::size_t taken = queue.take(bytes, sizeof bytes);
    return {reinterpret_cast<const char*>(bytes), taken};
}

const uint8_t* bytesOf(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// A reader that expects more at once queues without telling the program; it must tell it in
// the end, and always once the queue is full, or the program would sleep on bytes it never hears
// of (and a full queue would never empty).
TEST(SerialReceiveQueueTest, HeldBytesAreAnnouncedByNotifyOrAFullQueue) {
    SerialReceiveQueue queue(8);
    ASSERT_TRUE(queue.ready());
    ASSERT_TRUE(queue.push(bytesOf("abc"), 3, 0, queue.generation(), false));
    EXPECT_FALSE(readable(queue)) << "held";
    EXPECT_TRUE(queue.push(bytesOf("de"), 2, 0, queue.generation(), false));
    EXPECT_FALSE(readable(queue));
    queue.notify();
    EXPECT_TRUE(readable(queue));
    EXPECT_EQ(takeAll(queue), "abcde");
    EXPECT_FALSE(readable(queue)) << "drained";
    queue.notify();
    EXPECT_FALSE(readable(queue)) << "nothing to announce";

    // Twelve held bytes do not fit: the full queue is announced, and the rest goes in (held
    // again) once the program has taken what was there.
    std::thread reader([&] {
        EXPECT_TRUE(queue.push(bytesOf("0123456789AB"), 12, 0, queue.generation(), false));
    });
    pollfd watched{queue.notifyDescriptor(), POLLIN, 0};
    const bool announced = poll(&watched, 1, 5000) == 1;
    std::string taken = takeAll(queue); // room either way, so the reader ends
    reader.join();
    EXPECT_TRUE(announced) << "a full queue was not announced";
    EXPECT_EQ(taken, "01234567");
    EXPECT_FALSE(readable(queue));
    queue.notify();
    EXPECT_TRUE(readable(queue));
    EXPECT_EQ(takeAll(queue), "89AB");
}

} // namespace
