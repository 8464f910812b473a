// The node table walked a few records at a time, as the DOS build walks it to keep within one
// 64 KB segment: this test's own build of the walk reads 4 records at a time. Every occupied node
// of the first 255 is served once, whatever the pieces, and an incomplete record after the whole
// ones ends the walk as the one read of the other builds does.
#include <gtest/gtest.h>

#include <filesystem>

#include "bbs/nodes.h"
#include "tests/bbs_tree.h"
#include "tests/temp_dir.h"

static_assert(kNodeRecordsAtOnce == 4, "this test's build reads the table in pieces of 4 records");

namespace {

std::string MessageFile(const TempDir& dir, int node) { return dir / ("msg/M" + std::to_string(node)); }

TEST(TableInPieces, EveryOccupiedNodeOnceAcrossThePieces) {
    using Step = DeliveryOutcome::Step;
    for (const int records : {0, 1, 3, 4, 5, 8, 9, 254, 255, 256, 260}) {
        for (const std::size_t partial : {std::size_t{0}, std::size_t{7}}) {
            SCOPED_TRACE(std::to_string(records) + " records and " + std::to_string(partial) + " bytes");
            TempDir dir;
            std::vector<std::uint16_t> users(static_cast<std::size_t>(records), 0);
            for (int i = 0; i < records; ++i) {
                const bool occupied = i % 3 == 1 || i == 3 || i == 4 || i == records - 1;
                if (occupied) users[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i + 1);
            }
            dir.Write("node/MULTNODE.DAT", NodeTableOf(users) + std::string(partial, '\x01'));
            dir.MakeDir("msg");
            static NodeTable table;  // as the run keeps it: in static storage
            HostDirectory nodes;
            nodes.path = Text(dir.path() + "/node/");
            ASSERT_TRUE(OpenNodeTable(nodes, 198, kReadWriteDenyNone, table));
            MessageFiles files;
            files.directory.path = Text(dir.path() + "/msg/");
            files.prefix = "M";
            // Two walks, each from the first record: each message once on every node.
            for (const char* text : {"one", "two"}) {
                const DeliveryOutcome outcome = DeliverToOccupiedNodes(files, table, Text(text));
                if (partial > 0 && records < kMaxNodes) {
                    EXPECT_EQ(outcome.step, Step::TableRead);
                    EXPECT_EQ(outcome.code, kIoShortRead);
                    EXPECT_EQ(outcome.node, records + 1);
                } else {
                    EXPECT_EQ(outcome.step, Step::Done);
                }
            }
            CloseFile(table.file);
            for (int node = 1; node <= 256; ++node) {
                const bool occupied = node <= records && node <= kMaxNodes && users[static_cast<std::size_t>(node - 1)] != 0;
                ASSERT_EQ(std::filesystem::exists(MessageFile(dir, node)), occupied) << node;
                if (occupied) {
                    EXPECT_EQ(ReadFile(MessageFile(dir, node)), Entry("one") + Entry("two")) << node;
                }
            }
        }
    }
}

}  // namespace
