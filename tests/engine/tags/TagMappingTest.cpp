// The field table of the code is the table of docs/tags.md.
#include <string>

#include <gtest/gtest.h>

#include "engine/tags/TagMapping.h"
#include "tests/engine/tags/TagFixtures.h"

namespace kestrov {
namespace {

// The check runs from the code to the document: a row that stands only in the document goes
// unnoticed.
TEST(TagMapping, TheDocumentShowsEveryRowOfTheTable) {
    const std::string document = test::ReadBytes(KESTROV_SOURCE_DIR "/docs/tags.md");
    ASSERT_FALSE(document.empty());
    for (const TagField& field : TagFields()) {
        std::string row = "|";
        // An empty cell adds a space and a bar, so "Title", "TITLE", "" gives "| Title | TITLE |
        // |".
        for (std::string_view cell :
             {field.label, field.key, field.id3v2, field.vorbis, field.mp4, field.asf, field.info})
            row += cell.empty() ? std::string(" |") : " " + std::string(cell) + " |";
        // The newline makes the row end its line, so extra columns in the document fail.
        EXPECT_NE(document.find(row + "\n"), std::string::npos) << row;
    }
}

}  // namespace
}  // namespace kestrov
