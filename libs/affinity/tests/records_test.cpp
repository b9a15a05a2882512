#include <gtest/gtest.h>

#include "libs/affinity/container.hpp"
#include "libs/affinity/model/document.hpp"

namespace marblewick_affinity {
namespace {

TEST(AffinityRecords, TagsReadInReadingOrder) {
  EXPECT_EQ(stream::tag("Frmt"), 0x46726D74u);
  stream::Value v = stream::Value::make_pair({3, 7});
  EXPECT_EQ(v.as_pair(), (stream::Pair{3, 7}));
  EXPECT_FALSE(v.as_uint());
  EXPECT_EQ(stream::Value::make_ref(std::nullopt).ref(), std::nullopt);
  EXPECT_EQ(stream::Value::make_ref(0).ref(), 0u);
}

TEST(AffinityRecords, NodeDefaultsToEmptyScope) {
  model::Node node;
  node.children.push_back(model::Node{});
  EXPECT_TRUE(std::holds_alternative<model::Kind::Scope>(node.kind.value));
  EXPECT_EQ(node.children.size(), 1u);
}

}  // namespace
}  // namespace marblewick_affinity
