// The two format tables: what a new row can get wrong and the compiler does
// not see. The stored numbers and setting names are those that users'
// settings already hold, so they are spelled out here once more.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/formats/SourceFormats.h"
#include "engine/formats/TargetFormats.h"

namespace kestrov {
namespace {

TEST(TargetFormats, NamesAreUniqueAndStoredNumbersKeepTheirMeaning) {
    std::set<int> ids;
    std::set<std::uint32_t> stored;
    std::set<std::string> names;
    std::set<std::string> extensions;
    std::set<std::string> settings;
    for (const TargetFormat& target : TargetFormats()) {
        SCOPED_TRACE(target.commandName);
        EXPECT_TRUE(ids.insert(target.id).second);
        EXPECT_TRUE(stored.insert(target.storedNumber).second);
        EXPECT_TRUE(names.insert(target.commandName).second);
        EXPECT_TRUE(extensions.insert(target.extension).second);
        EXPECT_NE(target.create, nullptr);
        EXPECT_EQ(FindTargetByExtension(target.extension), &target);
        if (const TargetOption* option = target.option) {
            EXPECT_TRUE(settings.insert(option->settingName).second);
            EXPECT_TRUE(option->scale.Holds(option->scale.standard));
            // The window's list holds the default, and only values the command line takes.
            bool listsDefault = option->listValues.empty();
            for (const std::int32_t value : option->listValues) {
                EXPECT_TRUE(option->scale.Holds(value)) << value;
                listsDefault = listsDefault || value == option->scale.standard;
            }
            EXPECT_TRUE(listsDefault);
            // A value set is the value read back: the row's accessors name one field.
            ConversionSettings record;
            option->set(record, option->scale.least);
            EXPECT_EQ(option->get(record), option->scale.least);
            option->set(record, option->scale.most);
            EXPECT_EQ(option->get(record), option->scale.most);
        }
    }
    const struct {
        std::uint32_t stored;
        const char* name;
        const char* setting;  // null: no option
        std::int32_t storedOffset;
    } kept[] = {
        {0, "wav", nullptr, 0},
        {1, "mp3", nullptr, 0},
        {2, "wma", nullptr, 0},
        {3, "flac", "KvConvFLACLevel", 1},
        {4, "ogg", "KvConvVorbisQual", 2},
        {5, "opus", "KvConvOpusBit", 0},
        {6, "m4a", "KvConvAACBit", 0},
    };
    for (const auto& k : kept) {
        const TargetFormat* target = FindTargetByStoredNumber(k.stored);
        ASSERT_NE(target, nullptr) << k.stored;
        EXPECT_STREQ(target->commandName, k.name);
        ASSERT_EQ(target->option != nullptr, k.setting != nullptr) << k.name;
        if (!k.setting) continue;
        EXPECT_STREQ(target->option->settingName, k.setting);
        EXPECT_EQ(target->option->storedOffset, k.storedOffset);
    }
}

TEST(SourceFormats, EveryExtensionHasItsReaderAndEveryOwnedContentOneRow) {
    for (const SourceExtension& entry : SourceExtensions()) {
        const SourceFormat* source = FindSourceFormat(entry.extension);
        ASSERT_NE(source, nullptr) << entry.extension;
        EXPECT_EQ(source->type, entry.type) << entry.extension;
        EXPECT_NE(source->create, nullptr) << entry.extension;
    }
    std::set<int> owned;
    std::set<std::string> names;
    for (const SourceFormat& source : SourceFormats()) {
        for (const SourceFamily family : source.families) {
            EXPECT_TRUE(owned.insert(static_cast<int>(family)).second) << static_cast<int>(family);
            EXPECT_EQ(SourceFormatOfContent(family), &source);
        }
        for (const char* name : {source.typeName, source.typeAlias})
            if (name) {
                EXPECT_TRUE(names.insert(name).second) << name;
            }
        // A stored switch is one the selector shows.
        if (source.skipSetting) {
            EXPECT_NE(source.switchCaption, nullptr);
        }
    }
    EXPECT_EQ(SourceFormatOfContent(SourceFamily::kUnknown), nullptr);
    EXPECT_EQ(FindSourceFormatByTypeName("M4A"), &SourceFormatOf(SourceType::kAac));
}

}  // namespace
}  // namespace kestrov
