/*
 * Draws serial numbers from one uniSerialNO counter started at 1 on ten threads at once, a hundred
 * each, and checks that the thousand numbers drawn are all distinct and run from 1 to 1000.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "usb/profile/uniSerialNO.h"

using Tessor::schema::uniSerialNO;

namespace {

TEST(SerialNumberThreads, TenThreadsGetDistinctNumbers)
{
    uniSerialNO counter(1);
    std::vector<uint32_t> drawn(10 * 100);
    std::vector<std::thread> threads;
    for (int t = 0; t < 10; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                const auto taken = counter.takeSerialNO();
                ASSERT_TRUE(taken.result().ok());
                // Each thread writes only its own slice of drawn, from t * 100 up, so the vector
                // needs no lock.
                drawn[static_cast<size_t>(t * 100 + i)] = taken.number();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<uint32_t> unique(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn.size(), unique.size());
    EXPECT_EQ(1u, *unique.begin());
    EXPECT_EQ(1000u, *unique.rbegin());
}

}  // namespace
