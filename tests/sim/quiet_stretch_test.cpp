#include "services/quiet_stretch.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/sys/message_box.h"

namespace {

std::set<int> Read(ChangeNoteReader& reader, bool* trusted) {
    const int* first = nullptr;
    const int* last = nullptr;
    *trusted = reader.Changed(&first, &last);
    return std::set<int>(first, last);
}

TEST(QuietStretch, ReadersTrustNotesOnlyInsideOneUnbrokenStretch) {
    ChangeNotes notes;
    ChangeNoteReader a(notes), b(notes);
    bool trusted = true;
    notes.Note(1);  // outside a stretch: not kept, and readers compare everything
    EXPECT_TRUE(Read(a, &trusted).empty());
    EXPECT_FALSE(trusted);
    {
        QuietStretch stretch;
        EXPECT_NE(QuietStretchId(), 0u);
        // The first look in a stretch compares everything.
        Read(a, &trusted);
        EXPECT_FALSE(trusted);
        notes.Note(3);
        notes.Note(5);
        EXPECT_EQ(Read(a, &trusted), (std::set<int>{3, 5}));
        EXPECT_TRUE(trusted);
        // b had not looked in this stretch yet.
        Read(b, &trusted);
        EXPECT_FALSE(trusted);
        notes.Note(7);
        EXPECT_EQ(Read(a, &trusted), (std::set<int>{7}));
        EXPECT_TRUE(trusted);
        EXPECT_EQ(Read(b, &trusted), (std::set<int>{7}));
        EXPECT_TRUE(trusted);
        EXPECT_TRUE(Read(a, &trusted).empty());
        EXPECT_TRUE(trusted);
        // A writer of the whole table: every reader compares once more.
        notes.NoteAll();
        Read(a, &trusted);
        EXPECT_FALSE(trusted);
        Read(a, &trusted);
        EXPECT_TRUE(trusted);
        // A box ran a message loop: anything may have been written.
        const unsigned before = QuietStretchId();
        plat::NoteNestedLoop();
        EXPECT_NE(QuietStretchId(), before);
        notes.Note(9);
        Read(a, &trusted);
        EXPECT_FALSE(trusted);
        {
            QuietStretch inner;  // nested stretches are the outer one
            notes.Note(11);
            EXPECT_EQ(Read(a, &trusted), (std::set<int>{11}));
            EXPECT_TRUE(trusted);
        }
        notes.Note(12);
        EXPECT_EQ(Read(a, &trusted), (std::set<int>{12}));
        EXPECT_TRUE(trusted);
    }
    EXPECT_EQ(QuietStretchId(), 0u);
    Read(a, &trusted);
    EXPECT_FALSE(trusted);
    {
        QuietStretch again;  // a new stretch: trust starts over
        Read(a, &trusted);
        EXPECT_FALSE(trusted);
    }
}

TEST(QuietStretch, LongStretchesDropWhatEveryReaderSawAndKeepTheRest) {
    ChangeNotes notes;
    ChangeNoteReader fast(notes), slow(notes);
    QuietStretch stretch;
    bool trusted = false;
    Read(fast, &trusted);
    Read(slow, &trusted);
    std::set<int> slowWants;
    for (int round = 0; round < 40; ++round) {
        for (int k = 0; k < 1000; ++k) {
            const int i = round * 1000 + k;
            notes.Note(i);
            if (round >= 30) slowWants.insert(i);
        }
        const std::set<int> got = Read(fast, &trusted);
        ASSERT_TRUE(trusted);
        ASSERT_EQ(got.size(), 1000u);
        ASSERT_EQ(*got.begin(), round * 1000);
        if (round == 29) {
            Read(slow, &trusted);
            ASSERT_TRUE(trusted);
        }
    }
    EXPECT_EQ(Read(slow, &trusted), slowWants);
    EXPECT_TRUE(trusted);
}

}  // namespace
