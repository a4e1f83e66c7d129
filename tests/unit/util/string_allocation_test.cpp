// The String buffers come from new[] (std::nothrow). This test program replaces the array forms
// of new and delete so that a test can make allocations fail on purpose.
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

#include "util/string.h"

namespace {

// Affects the array forms of new alone. Strings and vectors of the standard library use the
// single-object form and keep working while this is set.
bool failAllocations = false;
int handlerCalls = 0;

// Follows the standard contract for operator new: on failure it calls the new handler and tries
// again, until memory is found, the handler throws or no handler is set. A request for zero bytes
// asks malloc for one, since malloc(0) may return null, which would look like a failure.
void* allocate(std::size_t size) {
    while (true) {
        void* memory = failAllocations ? nullptr : std::malloc(size == 0 ? 1 : size);
        if (memory != nullptr) {
            return memory;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

} // namespace

void* operator new[](std::size_t size) {
    return allocate(size);
}

// This form may not throw, so a bad_alloc from the handler or from allocate is turned into a null
// pointer here.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The memory came from malloc, so the delete forms have to be replaced along with the new forms
// and give it back through free.
void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace {

// Stands in for the program's out-of-memory handler: it is called, and here it gives up.
void givingUpHandler() {
    ++handlerCalls;
    // Leaving by exception is what ends the loop in allocate; a plain return would make it try
    // again for as long as the failure is switched on.
    throw std::bad_alloc();
}

class StringAllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        handlerCalls = 0;
        previous_ = std::set_new_handler(givingUpHandler);
    }
    void TearDown() override {
        // Allocation works again before the handler is restored, so later tests do not inherit the
        // failure.
        failAllocations = false;
        std::set_new_handler(previous_);
    }
    std::new_handler previous_ = nullptr;
};

// Compares the address, which tells the shared empty text from an allocated buffer that merely
// holds an empty string.
bool onEmptyText(const String& s) {
    return s.text() == String::emptyText;
}

TEST_F(StringAllocationTest, FailingAllocationsGoThroughTheNewHandler) {
    failAllocations = true;
    const String s("text");
    // One call shows that the failed request reached the handler and was not repeated after it
    // gave up.
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_TRUE(onEmptyText(s));
}

// source gets its buffer before the failure is switched on, so the operations on it have real text
// to work with and fail just for want of a new buffer.
TEST_F(StringAllocationTest, EveryOperationGivesAnEmptyStringWhenNoBufferCanBeHad) {
    const String source("hello world");
    String target("abc");
    failAllocations = true;
    EXPECT_TRUE(onEmptyText(String(source)));
    EXPECT_TRUE(onEmptyText(String('x')));
    EXPECT_TRUE(onEmptyText(String('\0')));
    EXPECT_TRUE(onEmptyText(String(42, 5, 10, ' ')));
    EXPECT_TRUE(onEmptyText(source.mid(1, 3)));
    EXPECT_TRUE(onEmptyText(source.left(3)));
    EXPECT_TRUE(onEmptyText(source.right(3)));
    EXPECT_TRUE(onEmptyText(source.before(' ')));
    EXPECT_TRUE(onEmptyText(source.after(' ')));
    EXPECT_TRUE(onEmptyText(source + source));
    EXPECT_TRUE(onEmptyText(source + "x"));

    // Equal lengths need no new buffer.
    target = String("xyz");
    target = source;
    EXPECT_TRUE(onEmptyText(target));

    String appended("abc");
    appended += "def";
    EXPECT_TRUE(onEmptyText(appended));

    failAllocations = false;
    // With memory available again, source still has its full text, so the failed operations did
    // not damage their operand.
    EXPECT_STREQ((source + "!").text(), "hello world!");
}

// Both strings have three characters and are built while allocation works. The assignment must
// reuse the buffer of target: a request for memory would fail and be counted by the handler.
TEST_F(StringAllocationTest, EqualLengthAssignmentNeedsNoAllocation) {
    String target("abc");
    const String source("xyz");
    failAllocations = true;
    target = source;
    EXPECT_STREQ(target.text(), "xyz");
    EXPECT_EQ(handlerCalls, 0);
}

} // namespace
