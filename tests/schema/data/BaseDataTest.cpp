/*
 * Tests BaseData's child list, its walk and its checksum through two subclasses: Item, a named
 * child carrying a code, and Walker, a parent that records each child it is handed and turns the
 * child's code into its result. runAll hands the children to processEveryOne in index order, so
 * the recorded names show how far a walk got.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "schema/data/BaseData.h"

using Tessor::schema::BaseData;
using Tessor::schema::BaseDevice;
using Tessor::schema::DeviceResult;

namespace {

class Item : public BaseData {
public:
    explicit Item(const std::string& name, int code = 0) : BaseData(name), m_code(code) {}
    int init() override { return 0; }
    int code() const { return m_code; }

private:
    int m_code;
};

// Records the children it is walked over; a child with a code fails with it.
class Walker : public BaseData {
public:
    Walker() : BaseData("Walker") {}
    int init() override { return 0; }
    DeviceResult processEveryOne(BaseDevice* /*device*/, Sptr<BaseData> child) override
    {
        visited.push_back(child->getName());
        // The cast holds only because every child here is made by item().
        return DeviceResult::fromCode(static_cast<Item*>(child.get())->code(), child->getName());
    }
    std::vector<std::string> visited;
};

Sptr<BaseData> item(const std::string& name, int code = 0) { return Sptr<BaseData>(new Item(name, code)); }

}  // namespace

TEST(BaseData, EmptyObjectHasNoChildren)
{
    Walker walker;
    EXPECT_EQ(walker.getCount(), 0);
    EXPECT_FALSE(walker.getData(0));
    EXPECT_FALSE(walker.getNextData(Sptr<BaseData>()));
    EXPECT_TRUE(walker.runAll(nullptr).ok());
    EXPECT_TRUE(walker.visited.empty());
}

TEST(BaseData, ChildrenAreIndexedInOrderAndWalkedByIndex)
{
    Walker parent;
    Sptr<BaseData> a = item("a"), b = item("b"), c = item("c");
    parent.addData(a);
    parent.addData(b);
    parent.addData(c);

    EXPECT_EQ(a->getIndex(), 0);
    EXPECT_EQ(b->getIndex(), 1);
    EXPECT_EQ(c->getIndex(), 2);
    EXPECT_TRUE(parent.getData(2) == c);
    // Indexes past either end give an empty pointer; the next after none is the first child, and
    // after the last there is none.
    EXPECT_FALSE(parent.getData(3));
    EXPECT_FALSE(parent.getData(-1));
    EXPECT_TRUE(parent.getNextData(Sptr<BaseData>()) == a);
    EXPECT_TRUE(parent.getNextData(a) == b);
    EXPECT_FALSE(parent.getNextData(c));

    // clearData empties the list, so numbering starts at 0 again.
    parent.clearData();
    EXPECT_EQ(parent.getCount(), 0);
    Sptr<BaseData> d = item("d");
    parent.addData(d);
    EXPECT_EQ(d->getIndex(), 0);
}

TEST(BaseData, WalkStopsAtFirstFailure)
{
    Walker parent;
    parent.addData(item("first"));
    parent.addData(item("second", 5));
    parent.addData(item("third", 6));
    // The walk ends at the first non-zero code, returning that code and the child's name; the
    // third child is never visited.
    const DeviceResult walked = parent.runAll(nullptr);
    EXPECT_EQ(walked.code(), 5);
    EXPECT_EQ(walked.cause(), "second");
    EXPECT_EQ(parent.visited, (std::vector<std::string>{"first", "second"}));
}

// An assigned object used to keep its own children and gain only the source's
// first one, so a walk over it met the wrong children.
TEST(BaseData, AssignmentTakesOverEveryChildAndTheSourceState)
{
    Walker source;
    Sptr<BaseData> a = item("a"), b = item("b");
    source.addData(a);
    source.addData(b);
    Walker target;
    Sptr<BaseData> stale = item("stale");
    target.addData(stale);

    // The target's own child is dropped and the source keeps both of its children.
    target = source;
    ASSERT_EQ(target.getCount(), 2);
    EXPECT_TRUE(target.getData(0) == a);
    EXPECT_TRUE(target.getData(1) == b);
    EXPECT_FALSE(target.getNextData(b));
    EXPECT_TRUE(target.runAll(nullptr).ok());
    EXPECT_EQ(target.visited, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(source.getCount(), 2);

    Item renamed("renamed");
    // Assigning through the BaseData part alone still takes the name from a.
    static_cast<BaseData&>(renamed) = *a;
    EXPECT_STREQ(renamed.getName(), "a");
}

TEST(BaseData, CheckSumFoldsWordsIntoTheLast)
{
    struct Case {
        int len;
        int sumWord;  // -1: nothing may change
    };
    // Only whole 4-byte words count: 16 and 18 bytes both cover four words, the last becoming the
    // XOR of the three before; 4 bytes cover one word, which becomes 0; 3 and 0 change nothing.
    // Words past the length never change.
    const Case cases[] = {{16, 3}, {4, 0}, {18, 3}, {3, -1}, {0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        uint32_t words[6] = {0x11111111, 0x22222222, 0x44444444, 0xDEADBEEF, 0xCAFEBABE, 0x01020304};
        uint32_t before[6];
        std::memcpy(before, words, sizeof(words));
        Item data("sum");
        data.checkSum(reinterpret_cast<unsigned char*>(words), c.len);
        for (int i = 0; i < 6; ++i) {
            if (i == c.sumWord) {
                uint32_t expected = 0;
                for (int k = 0; k < c.sumWord; ++k) {
                    // XOR works byte by byte, so this expectation holds whatever the byte order.
                    expected ^= before[k];
                }
                EXPECT_EQ(words[i], expected);
            } else {
                EXPECT_EQ(words[i], before[i]) << "word " << i;
            }
        }
    }
}

TEST(BaseData, CheckSumWithoutLengthCovers4096Bytes)
{
    // The word past the first 4096 bytes checks that the sum stops there.
    std::vector<uint32_t> words(1024 + 1, 0);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<uint32_t>(i * 2654435761u);
    }
    uint32_t expected = 0;
    for (int i = 0; i < 1023; ++i) {
        expected ^= words[i];
    }
    uint32_t guard = words[1024];
    Item data("sum");
    // With no length, word 1023 receives the XOR of words 0 to 1022.
    data.checkSum(reinterpret_cast<unsigned char*>(words.data()));
    EXPECT_EQ(words[1023], expected);
    EXPECT_EQ(words[1024], guard);
}
