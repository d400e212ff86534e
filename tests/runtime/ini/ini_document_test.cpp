/*
 * Tests the in-memory form of a settings file: Parse takes the text, Get, Set, Remove and
 * RemoveSection work on it, and Text gives it back. The main rule is that an edit touches no line
 * it does not have to, so expected results are whole texts, including comments, stray lines, line
 * ends and a missing final newline. Section and entry names match without regard to case, and
 * sections of the same name act as one.
 */
#include "runtime/ini/ini_document.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

TEST(IniDocument, TextRoundTripsAnyInput) {
  const char* inputs[] = {
      "",
      "\n",
      "[A]\nx=1\n",
      "[A]\r\nx=1\r\n",
      "[A]\nx=1",                                 // no final line end
      "\xEF\xBB\xBF[A]\nx=1\n",                   // byte-order mark
      "stray\n=novalue\n[unclosed\n  ; c\n# c\n",
      "top=1\n[A]\n[A]\nx=1\r\ny=2\n\n\n",        // mixed ends, repeated section
      "a\rb=c\n\0x=1\n",
  };
  // Parsing and writing back without an edit must give the same text, even for lines that are
  // neither header, entry nor comment.
  for (const char* in : inputs) {
    EXPECT_EQ(IniDocument::Parse(in).Text(), in) << in;
  }
}

TEST(IniDocument, ReadsCaseInsensitivelyAndTrimsValues) {
  IniDocument doc = IniDocument::Parse(
      "top=before any section\n"
      "[Main]\n"
      "  XPos  =  120 \n"
      "Title= two  words \n"
      "Empty=\n"
      "XPos=999\n"           // later duplicate: the first one wins
      "[Other]\n"
      "Title=other\n");
  EXPECT_EQ(doc.Get("main", "xpos"), "120");
  EXPECT_EQ(doc.Get("MAIN", "title"), "two  words");
  // An entry with nothing after the equals sign exists and gives empty text; nullopt is kept for
  // entries that are not there.
  EXPECT_EQ(doc.Get("Main", "Empty"), "");
  EXPECT_EQ(doc.Get("Other", "Title"), "other");
  EXPECT_EQ(doc.Get("Main", "top"), std::nullopt);
  // Lines above the first header belong to no section, and an empty section name does not reach
  // them.
  EXPECT_EQ(doc.Get("", "top"), std::nullopt);
  EXPECT_EQ(doc.Get("Missing", "Title"), std::nullopt);
}

TEST(IniDocument, RepeatedSectionsAreSearchedInFileOrder) {
  IniDocument doc = IniDocument::Parse("[A]\nx=1\n[B]\nq=0\n[a]\ny=2\nx=3\n");
  EXPECT_EQ(doc.Get("A", "x"), "1");
  EXPECT_EQ(doc.Get("A", "y"), "2");
  ASSERT_TRUE(doc.Set("A", "y", "20"));  // updated where it is
  ASSERT_TRUE(doc.Set("A", "z", "30"));  // new entries join the first one
  EXPECT_EQ(doc.Text(), "[A]\nx=1\nz=30\n[B]\nq=0\n[a]\ny=20\nx=3\n");
  EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"A", "B"}));
  // Names follow file order across both blocks, so "z" comes before "y". The second "x" is listed
  // once, under its first place.
  EXPECT_EQ(doc.EntryNames("a"), (std::vector<std::string>{"x", "z", "y"}));
}

// One Set on a file, and the whole text that must result: everything but
// the one entry stays exactly as it was.
struct SetCase {
  // Becomes part of the test's name, so it must be unique and hold just letters, digits and
  // underscores, as googletest requires.
  const char* name;
  const char* before;
  const char* section;
  const char* entry;
  const char* value;
  const char* after;
};

// Holds no state; it ties the SetCase parameter to the test body below.
class IniDocumentSet : public ::testing::TestWithParam<SetCase> {};

TEST_P(IniDocumentSet, ChangesOnlyTheEntry) {
  const SetCase& c = GetParam();
  IniDocument doc = IniDocument::Parse(c.before);
  ASSERT_TRUE(doc.Set(c.section, c.entry, c.value));
  EXPECT_EQ(doc.Text(), c.after);
  // Reading the result back shows that the new line parses as the entry that was set, not merely
  // that the text looks right.
  EXPECT_EQ(IniDocument::Parse(doc.Text()).Get(c.section, c.entry), c.value);
}

// A new entry goes after the section's last entry, ahead of trailing blank lines and comments; a
// new section is set off by a blank line unless the file is empty. Added lines take the file's own
// line end. What ends the file stays at its end: "x=1" without a newline becomes "x=1\ny=2", and a
// lone final "\r" moves behind the new last line.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniDocumentSet,
    ::testing::Values(
        SetCase{"InPlaceKeepsSpellingAndBlanks",
                "; settings\n[Main]\nXPos = 10\n\n# end\n", "main", "xpos", "20",
                "; settings\n[Main]\nXPos = 20\n\n# end\n"},
        SetCase{"AppendAfterLastEntryBeforeTrailingLines",
                "[Main]\nXPos=10\n\n; next\n[Other]\n", "Main", "YPos", "5",
                "[Main]\nXPos=10\nYPos=5\n\n; next\n[Other]\n"},
        SetCase{"EmptySectionGetsItsFirstEntry", "[Main]\n[Other]\nx=1\n", "Main", "x", "2",
                "[Main]\nx=2\n[Other]\nx=1\n"},
        SetCase{"NewSectionAtEndSetOff", "[Main]\nx=1\n", "Other", "y", "2",
                "[Main]\nx=1\n\n[Other]\ny=2\n"},
        SetCase{"NewFile", "", "Main", "x", "1", "[Main]\nx=1\n"},
        SetCase{"CrlfKept", "[Main]\r\nx=1\r\n", "Main", "y", "2", "[Main]\r\nx=1\r\ny=2\r\n"},
        SetCase{"CrlfKeptForNewSection", "[Main]\r\nx=1\r\n", "B", "y", "2",
                "[Main]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        SetCase{"NoFinalNewlineInPlace", "[Main]\nx=1", "Main", "x", "2", "[Main]\nx=2"},
        SetCase{"NoFinalNewlineAppend", "[Main]\nx=1", "Main", "y", "2", "[Main]\nx=1\ny=2"},
        SetCase{"NoFinalNewlineNewSection", "[Main]\nx=1", "B", "y", "2",
                "[Main]\nx=1\n\n[B]\ny=2"},
        SetCase{"HalfCrlfAtEndKept", "[Main]\r\nx=1\r", "Main", "y", "2",
                "[Main]\r\nx=1\r\ny=2\r"},
        SetCase{"StrayAndTopLinesKept", "top=1\nnonsense\n[Main\n[Main]\njunk line\nx=1\n", "Main",
                "x", "2", "top=1\nnonsense\n[Main\n[Main]\njunk line\nx=2\n"},
        SetCase{"BomKept", "\xEF\xBB\xBF[Main]\nx=1\n", "Main", "x", "2",
                "\xEF\xBB\xBF[Main]\nx=2\n"},
        SetCase{"InnerBlanksKept", "[Main]\n", "Main", "Title", "two  words",
                "[Main]\nTitle=two  words\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniDocument, RemoveTakesEveryOccurrenceAndKeepsTheRest) {
  IniDocument doc = IniDocument::Parse("[A]\nx=1\n; keep\ny=2\n[a]\nX=3\n[B]\nx=4");
  // Takes "x" from [A] and "X" from [a]. The header [a] stays although it has no entries left.
  EXPECT_TRUE(doc.Remove("A", "x"));
  EXPECT_EQ(doc.Text(), "[A]\n; keep\ny=2\n[a]\n[B]\nx=4");
  EXPECT_FALSE(doc.Remove("A", "x"));
  EXPECT_TRUE(doc.Remove("B", "x"));  // the last line had no line end; neither has the new last
  EXPECT_EQ(doc.Text(), "[A]\n; keep\ny=2\n[a]\n[B]");
}

TEST(IniDocument, RemoveSectionTakesItsLinesUpToTheNextHeader) {
  IniDocument doc = IniDocument::Parse("top=1\n[A]\nx=1\n; about B\n[B]\ny=2\n[a]\nz=3\n");
  // Both [A] and [a] go. The comment about B goes too, because it stands before the [B] header and
  // so counts as part of [A].
  EXPECT_TRUE(doc.RemoveSection("a"));
  EXPECT_EQ(doc.Text(), "top=1\n[B]\ny=2\n");
  EXPECT_FALSE(doc.RemoveSection("A"));
}

TEST(IniDocument, RefusesWhatCannotBeOneLine) {
  // Each case would read back as something else: a line break splits the line, "]" ends the header
  // early, "=" moves the split between name and value, and a leading "[", ";" or "#" makes a
  // header or comment. Blank names are refused as well.
  const char* text = "[A]\nx=1\n";
  struct Bad {
    const char* section;
    const char* entry;
    const char* value;
  } cases[] = {
      {"", "x", "v"},    {"  ", "x", "v"},  {"A]", "x", "v"},  {"A\nB", "x", "v"},
      {"A", "", "v"},    {"A", "x=y", "v"}, {"A", "[x]", "v"}, {"A", ";x", "v"},
      {"A", "#x", "v"},  {"A", "x\r", "v"}, {"A", "x", "1\n2"}, {"A", "x", "1\r2"},
  };
  for (const Bad& b : cases) {
    // Parsed afresh for each case, so that one wrongly accepted Set could not affect the next.
    IniDocument doc = IniDocument::Parse(text);
    EXPECT_FALSE(doc.Set(b.section, b.entry, b.value)) << b.section << "/" << b.entry;
    EXPECT_EQ(doc.Text(), text);
  }
}

}  // namespace
}  // namespace rt
