/*
 * Checks safeFileName against a table of suggested and proposed names covering paths, hidden
 * names, control bytes and non-UTF-8 bytes, plus two long names that exercise the cut at
 * kMaxFileNameBytes.
 */
#include "downloads/SafeFileName.h"

#include <gtest/gtest.h>

#include <string>

namespace lockvale::downloads {
namespace {

struct NameCase {
  const char* what;
  std::string suggested;
  std::string proposed;
};

// Lets gtest print each case by its description instead of its bytes, which matters for the rows
// that hold control characters.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class SafeFileNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileNameTable, ProposesAHarmlessName) { EXPECT_EQ(safeFileName(GetParam().suggested), GetParam().proposed); }

// Paths lose everything up to the last separator of either kind, so "folder/" leaves an empty name
// and gets the fallback. The overlong pair 0xC0 0xAF contains no '/' byte, so it is no separator
// and becomes two underscores instead.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileNameTable,
    ::testing::Values(NameCase{"plain name", "vault-export.json", "vault-export.json"},
                      NameCase{"unicode kept", "Tresor-Übersicht ✓.csv", "Tresor-Übersicht ✓.csv"},
                      NameCase{"inner dots kept", "backup.2026.tar.gz", "backup.2026.tar.gz"},
                      NameCase{"absolute path", "/home/someone/.ssh/authorized_keys", "authorized_keys"},
                      NameCase{"climbing path", "../../.bashrc", "bashrc"},
                      NameCase{"backslash path", "..\\..\\Windows\\evil.bat", "evil.bat"},
                      NameCase{"hidden file", ".profile", "profile"},
                      NameCase{"several leading dots and spaces", ". . ..config", "config"},
                      NameCase{"trailing slash leaves nothing", "folder/", kFallbackFileName},
                      NameCase{"dot dot alone", "..", kFallbackFileName}, NameCase{"empty", "", kFallbackFileName},
                      NameCase{"only spaces", "   ", kFallbackFileName},
                      NameCase{"line feed and escape removed", "a\nb\x1b[31mc.txt", "ab[31mc.txt"},
                      NameCase{"nul and delete removed", std::string("x\0y\x7f.txt", 8), "xy.txt"},
                      NameCase{"C1 control removed",
                               "a\xc2\x9b"
                               "b.txt",
                               "ab.txt"},
                      NameCase{"control hiding a leading dot", "\x01.bashrc", "bashrc"},
                      NameCase{"bytes that are not UTF-8", "a\xff\xfe.txt", "a__.txt"},
                      NameCase{"overlong slash is no separator",
                               "a\xc0\xaf"
                               "b",
                               "a__b"},
                      NameCase{"trailing spaces dropped", "report.pdf  ", "report.pdf"}));

// 200 two-byte characters plus ".json" make 405 bytes. The stem is cut at byte 255 - 5 = 250,
// which is a lead byte, so nothing steps back and the result is 250 + 5 = 255 bytes.
TEST(SafeFileName, LongNameIsCutOnACharacterBoundaryKeepingItsExtension) {
  std::string stem;
  for (int i = 0; i < 200; ++i) stem += "é";  // two bytes each
  const std::string proposed = safeFileName(stem + ".json");
  EXPECT_LE(proposed.size(), kMaxFileNameBytes);
  EXPECT_EQ(proposed.substr(proposed.size() - 5), ".json");
  // Only whole characters: the stem is made of two-byte ones.
  EXPECT_EQ((proposed.size() - 5) % 2, 0u);
  EXPECT_EQ(proposed.substr(0, 2), "é");
}

// The tail after the last dot is 41 bytes with the dot, more than the 16 that are kept, so no
// extension survives and the 341-byte name is cut to its first 255 bytes, all 'a'.
TEST(SafeFileName, LongNameWithALongTailIsCutWhole) {
  const std::string proposed = safeFileName(std::string(300, 'a') + "." + std::string(40, 'b'));
  EXPECT_EQ(proposed, std::string(255, 'a'));
}

}  // namespace
}  // namespace lockvale::downloads
