#include "services/quiet_stretch.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/sys/message_box.h"
#include "timer_firing.h"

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

// A table written all the time whose reader does not look (passengers off) would pile notes up
// for the whole stretch: a few million of them count as a write of all instead, after which the
// reader compares everything once and trusts the notes again.
TEST(QuietStretch, NotesPilingUpUnreadCountAsAWriteOfAll) {
    ChangeNotes notes;
    ChangeNoteReader reader(notes);
    QuietStretch stretch;
    bool trusted = false;
    Read(reader, &trusted);
    for (int i = 0; i < 4'000'000; ++i) notes.Note(i);
    Read(reader, &trusted);
    EXPECT_FALSE(trusted);
    notes.Note(7);
    EXPECT_EQ(Read(reader, &trusted), std::set<int>{7});
    EXPECT_TRUE(trusted);
}

using Firing = test_support::TimerFiringAsDelivered;

TEST(QuietStretch, AHeldStretchGoesOnInTheNextFiringOnlyWhenNothingElseRanBetween) {
    ChangeNotes notes;
    ChangeNoteReader reader(notes);
    struct Case {
        const char* name;
        std::function<void()> between;
        bool goesOn;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"an event delivered or a handler entered", [] { plat::NoteDelivery(); }, false},
        {"a box", [] { plat::NoteNestedLoop(); }, false},
        {"a break", [] { BreakQuietStretch(); }, false},
        {"a write noted outside a stretch", [&] { notes.Note(4); }, false},
        {"the stretch asked for outside one", [] { QuietStretchId(); }, false},
        {"another stretch", [] { QuietStretch other; }, false},
        {"another timer's firing", [] { Firing other; }, false},
        {"another timer's firing that ran nothing",
         [] {
             Firing other;
             plat::ForgetIdleTimerFiring();
         },
         true},
    };
    bool trusted = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned held;
        {
            Firing first;
            QuietStretch stretch(QuietStretch::kGoOnIfHeld);
            held = QuietStretchId();
            Read(reader, &trusted);
            notes.Note(2);
            HoldQuietStretch();
        }
        c.between();
        Firing next;
        QuietStretch stretch(QuietStretch::kGoOnIfHeld);
        EXPECT_EQ(c.goesOn, QuietStretchId() == held);
        // Going on, the reader trusts what was noted in the firing before.
        const std::set<int> seen = Read(reader, &trusted);
        EXPECT_EQ(c.goesOn, trusted);
        if (c.goesOn) {
            EXPECT_EQ(seen, (std::set<int>{2}));
        }
    }

    // Not held, or held by a stretch inside another, or called other than from a timer's firing:
    // a new stretch.
    const std::function<void()> ends[] = {
        [] {},
        [] {
            QuietStretch inner;
            HoldQuietStretch();
        },
    };
    for (const auto& end : ends) {
        unsigned last;
        {
            Firing first;
            QuietStretch stretch(QuietStretch::kGoOnIfHeld);
            last = QuietStretchId();
            end();
        }
        Firing next;
        QuietStretch stretch(QuietStretch::kGoOnIfHeld);
        EXPECT_NE(QuietStretchId(), last);
    }
    unsigned last;
    {
        QuietStretch stretch;
        last = QuietStretchId();
        HoldQuietStretch();
    }
    QuietStretch byHand(QuietStretch::kGoOnIfHeld);
    EXPECT_NE(QuietStretchId(), last);
}

}  // namespace
