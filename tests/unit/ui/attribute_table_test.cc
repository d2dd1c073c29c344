// The kinds' attribute tables against the controls themselves: what a table
// says a new control holds, and that a row reads back what it writes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "ui/attribute_table.h"
#include "ui/window_builder.h"
#include "ui_test_util.h"

namespace ui {
namespace {

// Every value as text, and each kind's table in the order the control writes them.
class TableSink : public test::TextSink {
 public:
  bool WantsKinds() const override { return true; }
  void Kind(std::u16string_view kind, std::span<const AttributeDoc> rows) override {
    kinds.push_back({std::u16string(kind), std::vector<AttributeDoc>(rows.begin(), rows.end())});
  }
  struct Table {
    std::u16string kind;
    std::vector<AttributeDoc> rows;
  };
  std::vector<Table> kinds;
};

TableSink Write(const Control& c) {
  TableSink sink;
  c.WriteAttributes(sink);
  return sink;
}

using base::U8;

class AttributeTable : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetSkin(); }
};

// A kind's table is checked on the first element that reads it: the factory
// lists a kind's own element before the kinds built on it, which may change
// its defaults (a label's auto size, a button's centred text).
TEST_F(AttributeTable, DefaultsAreWhatANewElementOfTheKindHolds) {
  std::set<std::u16string> checked;
  for (const std::u16string& element : WindowBuilder::GetKitControlNames()) {
    std::unique_ptr<Control> c(WindowBuilder::CreateKitControl(element));
    ASSERT_NE(c, nullptr) << U8(element);
    TableSink sink = Write(*c);
    ASSERT_FALSE(sink.kinds.empty()) << U8(element);
    for (const TableSink::Table& table : sink.kinds) {
      if (!checked.insert(table.kind).second) continue;
      for (const AttributeDoc& row : table.rows) {
        auto v = sink.values.find(U8(row.name));
        if (v == sink.values.end()) continue;  // read only
        EXPECT_EQ(v->second, U8(row.default_value)) << U8(element) << " " << U8(row.name);
      }
    }
  }
  EXPECT_EQ(checked.size(), 18u);
}

// Reading a row's default and writing it again gives the default: reader and
// writer agree on the syntax. "nofocus" is read by presence and is the exception.
TEST_F(AttributeTable, EveryRowReadsBackItsDefault) {
  for (const std::u16string& element : WindowBuilder::GetKitControlNames()) {
    std::unique_ptr<Control> fresh(WindowBuilder::CreateKitControl(element));
    const TableSink tables = Write(*fresh);
    for (const TableSink::Table& table : tables.kinds) {
      for (const AttributeDoc& row : table.rows) {
        if (row.name == u"nofocus" || !tables.values.count(U8(row.name))) continue;
        std::unique_ptr<Control> c(WindowBuilder::CreateKitControl(element));
        c->SetAttribute(std::u16string(row.name), std::u16string(row.default_value));
        EXPECT_EQ(test::AttributesOf(*c)[U8(row.name)], U8(row.default_value)) << U8(element) << " " << U8(row.name);
      }
    }
  }
}

// An element reads each name through one table only: a name in two tables of
// one element would leave the base kind's row unreachable.
TEST_F(AttributeTable, NoElementHasANameInTwoOfItsTables) {
  for (const std::u16string& element : WindowBuilder::GetKitControlNames()) {
    std::unique_ptr<Control> c(WindowBuilder::CreateKitControl(element));
    std::map<std::u16string, std::u16string> owner;
    for (const TableSink::Table& table : Write(*c).kinds)
      for (const AttributeDoc& row : table.rows)
        EXPECT_TRUE(owner.emplace(std::u16string(row.name), table.kind).second)
            << U8(element) << " " << U8(row.name) << " in " << U8(owner[std::u16string(row.name)]) << " and "
            << U8(table.kind);
  }
}

}  // namespace
}  // namespace ui
