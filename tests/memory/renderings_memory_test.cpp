// SPDX-License-Identifier: MIT
// What the run and the viewer make in memory, where the memory runs out at
// any one of its allocations: the web page and the terminal's rendering of a
// bulletin file, the JSON file's text of the run's rankings, a template
// filled and checked, the words of a failure's cause. Each fails whole, its std::bad_alloc passed on to the
// program's end (where the programs tell it), nothing it took still held.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "bulletin/rankings_json.hpp"
#include "bulletin/template_art.hpp"
#include "bulletin/template_bulletin.hpp"
#include "memory/failing_allocation.hpp"
#include "platform/error_text.hpp"
#include "ranking/index_file.hpp"
#include "support/expected_bulletin.hpp"
#include "support/test_support.hpp"
#include "userdat/user_record_builder.hpp"
#include "view/file_page.hpp"
#include "view/terminal_view.hpp"

namespace brennik::test {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void expectWholeFailures(const AllocationSweep& sweep) {
    EXPECT_GT(sweep.failedRuns, 0);
    for (const std::string& fault : sweep.faults) ADD_FAILURE() << fault;
}

// The three bulletins of a board of ten users, made by the real brennik
// with the demo's colours: a grid of every part, in each rendering.
struct TenUsers {
    TempDir dir;
    TenUsers() {
        std::vector<tools::UserSpec> users = {{"THE SYSOP", 500, 0xD0}};
        for (int i = 1; i <= 10; ++i)
            users.push_back({"USER & <" + std::to_string(i) + ">", static_cast<std::uint16_t>(100 - i), 0x50, 0, 0,
                             i % 3, 1000 * (i % 4)});
        writeFile(dir.file("USER.DAT"), tools::buildUserFile(users));
        writeFile(dir.file("BRENNIK.CTL"), readFile(BRENNIK_DEMO_DIR "/BRENNIK.CTL"));
        ::mkdir(dir.file("bullets").c_str(), 0777);
        ProgramResult run = runBrennik({"-U", "10"}, dir.path);
        EXPECT_EQ(run.status, 0) << run.standardOutput;
    }
    std::string bulletin(const std::string& extension) const {
        return readFile(dir.file("bullets/topusers" + extension));
    }
};

struct RenderingCase : NamedCase {
    std::string extension;
    page::Format format;
};

class RunningOutOfMemory : public testing::TestWithParam<RenderingCase> {};

TEST_P(RunningOutOfMemory, FailsThePageOfABulletinWhole) {
    TenUsers board;
    const std::string bulletin = board.bulletin(GetParam().extension);
    expectWholeFailures(failEachAllocation([&] { view::renderHtmlPage(bytesOf(bulletin), GetParam().format, "TOP"); }));
}

TEST_P(RunningOutOfMemory, FailsTheTerminalsRenderingWhole) {
    TenUsers board;
    const std::string bulletin = board.bulletin(GetParam().extension);
    expectWholeFailures(failEachAllocation([&] { view::renderBulletin(bytesOf(bulletin), GetParam().format); }));
}

INSTANTIATE_TEST_SUITE_P(Renderings, RunningOutOfMemory,
                         testing::Values(RenderingCase{"Plain", ".ASC", page::Format::Plain},
                                         RenderingCase{"Ansi", ".ANS", page::Format::Ansi},
                                         RenderingCase{"Avatar", ".BBS", page::Format::Avatar}),
                         caseName);

// Index files in a directory of their own, open as the ranking passes leave them.
struct Indexes {
    TempDir dir;
    IndexFiles files;
    Indexes() {
        const std::array<std::vector<Ranked>, 3> columns = {
            {{{1874, "Jim \"Halloran\""}, {75, "Z\x07\\do"}, {75, "J\x81rgen"}}, {{70000, "FRANK"}}, {}}};
        for (std::size_t i = 0; i < 3; ++i) {
            files[i].category = kCategoryFacts[i].category;
            std::string path = dir.file(kCategoryFacts[i].indexFileName);
            writeFile(path, indexBytes(columns[i]));
            files[i].file = File(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        }
    }
};

TEST(RunningOutOfMemory, FailsTheJsonFileOfAPeriodsRankingsWhole) {
    Indexes indexes;
    for (Period period : {Period{}, Period{PeriodKind::LastMonth, 0}}) {
        RankingsHeading heading{"The \"Lighthouse\"", "2026-06-15T12:00:00+02:00", period, std::nullopt, std::nullopt, 10};
        if (period.kind != PeriodKind::All) {
            heading.from = dayOf({2026, 5, 1});
            heading.to = dayOf({2026, 6, 1});
        }
        expectWholeFailures(failEachAllocation([&] { rankingsJson(heading, indexes.files); }));
    }
}

TEST(RunningOutOfMemory, FailsATemplateFilledOrCheckedWhole) {
    const std::string art = "\x1B[2J@TITLE:20@ @DATE@ @PERIOD@ @FROM@\r\n@C01N:20@ @C01V@ @D02V:3@ @U99N@\r\n"
                            "@FOO@ @c01n@ @TITEL:30@ @C01N:0@ @C01N:81@ \x1B[70C@C01N:20@\r\n@C01N";
    TemplateValues values;
    values.ranked[0] = {{1874, "Jim Halloran"}};
    values.ranked[1] = {{70000, "FRANK"}, {123456789, "BIG"}};
    values.title = "The Lighthouse";
    values.today = dayOf({2026, 6, 15});
    values.period = Period{PeriodKind::Days, 7};
    values.from = dayOf({2026, 6, 9});
    expectWholeFailures(failEachAllocation([&] { renderTemplate(bytesOf(art), ArtKind::Text, values); }));
    expectWholeFailures(failEachAllocation([&] { checkArt(bytesOf(art), ArtKind::Text, 10); }));
}

// A cause the C library has no words for is told by its number (past what
// a string holds in itself).
TEST(RunningOutOfMemory, FailsTheWordsOfACauseWhole) {
    expectWholeFailures(failEachAllocation([] { errorText(1000000000); }));
}

}  // namespace
}  // namespace brennik::test
