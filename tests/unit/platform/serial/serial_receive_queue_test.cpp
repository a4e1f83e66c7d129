#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    ASSERT_TRUE(queue.push(bytesOf("abc"), 3, 0, queue.generation(), 0, false));
    EXPECT_FALSE(readable(queue)) << "held";
    EXPECT_TRUE(queue.push(bytesOf("de"), 2, 0, queue.generation(), 0, false));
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
        EXPECT_TRUE(queue.push(bytesOf("0123456789AB"), 12, 0, queue.generation(), 0, false));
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

using Marks = std::vector<std::pair<std::size_t, int64_t>>; // offset, milliseconds

Marks pairs(const std::vector<ReceiveMark>& marks) {
    Marks result;
    for (const ReceiveMark& mark : marks) {
        result.emplace_back(mark.offset, mark.milliseconds);
    }
    return result;
}

// Each take reports when its bytes were pushed: offsets in the take, the first at 0, one mark
// a millisecond.
TEST(SerialReceiveQueueTest, TakesReportTheMarksOfTheirBytes) {
    struct Step {
        enum { push, take, discard } kind;
        std::string bytes; // pushed, or expected taken
        int64_t milliseconds;
        std::size_t count; // to take
        Marks marks;       // expected of the take
    };
    auto push = [](std::string bytes, int64_t milliseconds) {
        return Step{Step::push, std::move(bytes), milliseconds, 0, {}};
    };
    auto take = [](std::size_t count, std::string bytes, Marks marks) {
        return Step{Step::take, std::move(bytes), 0, count, std::move(marks)};
    };
    const Step discard{Step::discard, "", 0, 0, {}};
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"pushes of three times in one take",
         {push("ab", 10), push("cd", 15), push("e", 22),
          take(64, "abcde", {{0, 10}, {2, 15}, {4, 22}})}},
        {"pushes of one millisecond are one mark",
         {push("ab", 10), push("cd", 10), push("e", 11), take(64, "abcde", {{0, 10}, {4, 11}})}},
        {"takes across a mark",
         {push("abcd", 10), push("ef", 20), take(2, "ab", {{0, 10}}),
          take(3, "cde", {{0, 10}, {2, 20}}), take(5, "f", {{0, 20}})}},
        {"a take that ends at a mark",
         {push("ab", 10), push("cd", 20), take(2, "ab", {{0, 10}}), take(2, "cd", {{0, 20}})}},
        {"pushed after the queue ran empty",
         {push("ab", 10), take(64, "ab", {{0, 10}}), push("cd", 30), take(64, "cd", {{0, 30}})}},
        {"a discard forgets the marks",
         {push("ab", 10), discard, push("cd", 20), take(64, "cd", {{0, 20}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialReceiveQueue queue(64);
        for (const Step& step : c.steps) {
            if (step.kind == Step::push) {
                ASSERT_TRUE(queue.push(bytesOf(step.bytes), step.bytes.size(), 0,
                                       queue.generation(), step.milliseconds));
            } else if (step.kind == Step::discard) {
                queue.discard();
            } else {
                uint8_t bytes[64];
                std::vector<ReceiveMark> marks;
                const std::size_t taken = queue.take(bytes, step.count, &marks);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), taken), step.bytes);
                EXPECT_EQ(pairs(marks), step.marks);
            }
        }
    }
}

// The device's reader takes from the queue twice for one read (before and after reading the
// device itself): the second take goes on with the first one's marks.
TEST(SerialReceiveQueueTest, ASecondTakeContinuesTheMarksOfTheRead) {
    SerialReceiveQueue queue(64);
    ASSERT_TRUE(queue.push(bytesOf("ab"), 2, 0, queue.generation(), 10));
    uint8_t bytes[8];
    std::vector<ReceiveMark> marks;
    ASSERT_EQ(queue.take(bytes, 1, &marks), 1u);
    ASSERT_TRUE(queue.push(bytesOf("cd"), 2, 0, queue.generation(), 20));
    ASSERT_EQ(queue.take(bytes + 1, 7, &marks, 1), 3u);
    EXPECT_EQ(pairs(marks), (Marks{{0, 10}, {2, 20}}));
}

// Past the bound, neighbouring marks merge: fewer marks, every byte kept, and each mark left
// still tells the time of the byte it stands at (the earlier of the two merged).
TEST(SerialReceiveQueueTest, MarksPastTheBoundMergeWithoutLosingBytes) {
    const std::size_t pushes = 3 * SerialReceiveQueue::markLimit;
    SerialReceiveQueue queue(pushes);
    for (std::size_t i = 0; i < pushes; ++i) {
        const auto byte = static_cast<uint8_t>(i);
        ASSERT_TRUE(queue.push(&byte, 1, 0, queue.generation(), static_cast<int64_t>(i), false));
    }
    std::vector<uint8_t> bytes(pushes);
    std::vector<ReceiveMark> marks;
    ASSERT_EQ(queue.take(bytes.data(), pushes, &marks), pushes);
    for (std::size_t i = 0; i < pushes; ++i) {
        ASSERT_EQ(bytes[i], static_cast<uint8_t>(i));
    }
    EXPECT_LE(marks.size(), SerialReceiveQueue::markLimit);
    EXPECT_GE(marks.size(), SerialReceiveQueue::markLimit / 2);
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.front().offset, 0u);
    for (const ReceiveMark& mark : marks) {
        EXPECT_EQ(mark.milliseconds, static_cast<int64_t>(mark.offset));
    }
}

} // namespace
