// The crew announcement texts: the table of sections and keys, reading a crew message file, and
// writing the table so that every text reads back unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/fs/file.h"
#include "storage/crew_texts.h"
#include "storage_fixture.h"

namespace {

class CrewTexts : public storage_test::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        std::memcpy(saved_, g_crewMessages, sizeof saved_);
        std::memset(g_crewMessages, 0, sizeof g_crewMessages);
    }
    void TearDown() override {
        std::memcpy(g_crewMessages, saved_, sizeof saved_);
        StorageTest::TearDown();
    }
    std::string WriteTable(const std::string& name) {
        std::FILE* f = plat::FOpen(Path(name).c_str(), "w");
        EXPECT_NE(f, nullptr);
        storage::WriteCrewMessages(f);
        EXPECT_EQ(std::fclose(f), 0);
        return ReadRaw(name);
    }
    static void Set(int i, const char* text) { plat::CopyText(g_crewMessages[i], storage::kCrewMessageSize, text); }

    char saved_[storage::kCrewMessageCount][storage::kCrewMessageSize];
};

TEST_F(CrewTexts, KeysFollowTheTableOrder) {
    struct Expect {
        int index;
        const char* section;
        const char* key;
    };
    const Expect cases[] = {
        {0, "走行中・到着", "主要駅・車掌乗務・定時"},  {11, "走行中・到着", "無人駅・ワンマン・遅延"},
        {12, "走行中・発車", "主要駅・車掌乗務・定時"}, {23, "走行中・発車", "無人駅・ワンマン・遅延"},
        {24, "走行中・駅間", "車掌乗務・定時"},         {27, "走行中・駅間", "ワンマン・遅延"},
        {28, "走行中・状態", "ＡＴＣ"},                 {29, "停車中・到着", "主要駅・車掌乗務・定時"},
        {40, "停車中・到着", "無人駅・ワンマン・遅延"}, {41, "停車中・一時指令", "当駅発車"},
        {43, "停車中・一時指令", "早発"},               {44, "停車中・発車", "余裕"},
        {45, "停車中・発車", "間際"},                   {46, "停車中・状態", "発車音"},
        {47, "停車中・状態", "ドア閉"},                 {51, "停車中・状態", "通知待"},
    };
    for (const Expect& c : cases) {
        EXPECT_STREQ(storage::CrewMessageKeyAt(c.index).section, c.section) << c.index;
        EXPECT_STREQ(storage::CrewMessageKeyAt(c.index).key, c.key) << c.index;
    }
}

TEST_F(CrewTexts, AFileWithOneKeySetsThatTextAndEmptiesTheRest) {
    for (int i = 0; i < storage::kCrewMessageCount; ++i) Set(i, "前の文");
    WriteRaw("crew.kqc", "[停車中・状態]\r\nドア閉=ドアが閉まります。\r\n");
    storage::LoadCrewMessages(Path("crew.kqc").c_str(), nullptr);
    for (int i = 0; i < storage::kCrewMessageCount; ++i)
        EXPECT_STREQ(g_crewMessages[i], i == 47 ? "ドアが閉まります。" : "") << i;

    // A missing file empties every text.
    storage::LoadCrewMessages(Path("none.kqc").c_str(), nullptr);
    EXPECT_STREQ(g_crewMessages[47], "");
}

TEST_F(CrewTexts, AnEmptyTableWritesEverySectionAndKey) {
    const std::string text = WriteTable("empty.ini");
    int sections = 0, keys = 0, empty = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        if (line.empty()) ++empty;
        else if (line[0] == '[') ++sections;
        else if (line.back() == '=') ++keys;
    }
    EXPECT_EQ(start, text.size());
    EXPECT_EQ(sections, 8);
    EXPECT_EQ(keys, 52);
    EXPECT_EQ(empty, 8);
    EXPECT_EQ(text.substr(0, text.find("有人駅")),
              storage_test::Crlf("[走行中・到着]\n主要駅・車掌乗務・定時=\n主要駅・ワンマン・定時=\n"
                                 "主要駅・車掌乗務・遅延=\n主要駅・ワンマン・遅延=\n"));
    EXPECT_NE(text.find(storage_test::Crlf("無人駅・ワンマン・遅延=\n\n[走行中・発車]\n")), std::string::npos);
}

TEST_F(CrewTexts, WrittenTextsReadBackUnchanged) {
    // Texts the ini reader would otherwise change keep their form through the quotes; a line
    // break cannot stay on the key line and becomes a blank.
    Set(0, "次は<次駅>、<次駅>です。");
    Set(1, "  先頭に空白");
    Set(2, "\"引用符\"");
    Set(3, "'一重'");
    Set(4, "#で始まる");
    Set(5, "一行目\r\n二行目");
    Set(6, "表示");  // its trail byte is 0x5C
    Set(51, "=等号=");
    Set(50, "末尾改行\n");
    WriteTable("a.ini");
    storage::LoadCrewMessages(Path("a.ini").c_str(), nullptr);
    EXPECT_STREQ(g_crewMessages[0], "次は<次駅>、<次駅>です。");
    EXPECT_STREQ(g_crewMessages[1], "  先頭に空白");
    EXPECT_STREQ(g_crewMessages[2], "\"引用符\"");
    EXPECT_STREQ(g_crewMessages[3], "'一重'");
    EXPECT_STREQ(g_crewMessages[4], "#で始まる");
    EXPECT_STREQ(g_crewMessages[5], "一行目  二行目");
    EXPECT_STREQ(g_crewMessages[6], "表示");
    EXPECT_STREQ(g_crewMessages[51], "=等号=");
    EXPECT_STREQ(g_crewMessages[50], "末尾改行 ");
    EXPECT_STREQ(g_crewMessages[7], "");
    // And the table written again gives the same bytes.
    EXPECT_EQ(WriteTable("b.ini"), ReadRaw("a.ini"));
    // No line of the text starts with '#', which would begin a section of the dia text.
    const std::string text = ReadRaw("a.ini");
    EXPECT_EQ(text.find("\n#"), std::string::npos);
}

}  // namespace
