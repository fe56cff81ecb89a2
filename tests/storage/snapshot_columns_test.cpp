// The text form column by column: a running state in which every column the text holds has a
// value of its own (negative, large, texts full of double-byte characters) is written exactly as
// the fixture file records it, and reads back into the same state.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/fs/file.h"
#include "run_state_fixture.h"
#include "velmora_source_paths.h"

namespace {

using snaptest::RunStateTest;

// The next value of the fill: every one different, of both signs, some of them wide.
class Values {
public:
    int Next() {
        ++n_;
        if (n_ % 97 == 0) return INT_MAX - n_;
        if (n_ % 89 == 0) return INT_MIN + n_;
        return (n_ % 2 ? 1 : -1) * (n_ * 7919 % 1000003);
    }
    double NextDouble() { return Next() / 64.0; }
    // A text of at most size - 1 bytes, double-byte characters included.
    void Text(char* out, std::size_t size) {
        const std::string t = plat::Format("名%d表", Next());
        plat::CopyText(out, size, t.c_str());
    }

private:
    int n_ = 0;
};

// Every int field from first to last (members of one record, in record order).
template <class K>
void FillInts(Values& v, K& record, std::size_t first, std::size_t last) {
    for (std::size_t at = first; at <= last; at += sizeof(int)) {
        const int x = v.Next();
        std::memcpy(reinterpret_cast<char*>(&record) + at, &x, sizeof x);
    }
}
#define FILL(v, rec, K, first, last) FillInts(v, rec, offsetof(K, first), offsetof(K, last))

void FillEveryColumn() {
    Values v;
    for (int j = 0; j <= g_diagramCount; ++j) {
        Diagram& d = g_diagrams[j];
        const int direction = d.direction;
        FILL(v, d, Diagram, direction, carNumber);
        d.direction = direction;  // lists are kept for diagrams in use only
        v.Text(d.trainNumber, sizeof d.trainNumber);
        v.Text(d.destText, sizeof d.destText);
        v.Text(d.nickname, sizeof d.nickname);
        v.Text(d.remarks, sizeof d.remarks);
        FillInts(v, d, offsetof(Diagram, unit), offsetof(Diagram, searchWords) + 5 * sizeof(int));
        for (int k = 0; d.events && k < d.eventCapacity; ++k) {
            d.events[k].rail = v.Next();
            d.events[k].time = v.Next();
            if (d.events[k].kind == DEV_END) break;
        }
    }
    for (int j = 0; j <= g_trainCount; ++j) {
        Train& t = g_trains[j];
        const int diagram = t.diagram;
        t.headRail = v.Next();
        t.firstUnit = v.Next();
        v.Text(t.name, sizeof t.name);
        FILL(v, t, Train, delay, startRail);
        FILL(v, t, Train, stopRail, accelScaleNumerator);
        t.inertia = v.NextDouble();
        t.resistanceA = v.NextDouble();
        t.resistanceB = v.NextDouble();
        t.resistanceC = v.NextDouble();
        t.resistanceD = v.NextDouble();
        t.curveResistance = v.NextDouble();
        for (int& w : t.reserved3) w = v.Next();
        v.Text(t.displayName, sizeof t.displayName);
        for (int k = 1; k <= g_stationCount; ++k) {
            t.stationPassengers[k] = v.Next();
            for (int g = 0; g < kPassengerGroups; ++g) t.groupPassengers[g][k] = v.Next();
        }
        t.diagram = diagram;  // the current event is taken against this diagram's list
    }
    for (int j = 0; j <= g_unitCount; ++j) {
        Unit& u = g_units[j];
        FILL(v, u, Unit, diagram, series);
        v.Text(u.name, sizeof u.name);
        u.reserved = v.Next();
        for (RunRecord* r = u.runBuffer; r && r < u.runWrite; ++r) FILL(v, *r, RunRecord, diagram, actual);
    }
    for (int j = 0; j <= g_pointCount; ++j) {
        Point& p = g_points[j];
        for (int k = 0; p.orderList && k < p.orderCapacity && p.orderList[k].diagram != 0; ++k) {
            p.orderList[k].diagram = 1 + (v.Next() & 0xFFFF);
            p.orderList[k].rail = v.Next();
            p.orderList[k].time = v.Next();
        }
        FILL(v, p, Point, rails[0], prevLinks[kPointRails - 1][kPointPositions - 1]);
        // Field by field in the order of the text's columns, whatever the record's layout.
        for (int* f : {&p.position, &p.positions, &p.railCount, &p.controlMode, &p.savedMode, &p.normalPosition,
                       &p.claimant, &p.occupant, &p.occupant1, &p.occupant2, &p.holder, &p.holderCopy, &p.holderRail,
                       &p.turnTrain, &p.heldByNotice, &p.disruptionMark, &p.labelRow, &p.labelX, &p.labelY,
                       &p.labelDisplayX, &p.labelDisplayY})
            *f = v.Next();
        v.Text(p.key, sizeof p.key);
        for (int* slots : {p.requestDiagram, p.requestTrain, p.requestRail, p.requestState, p.slotSeen})
            for (int k = 0; k < kPointRequestSlots; ++k) slots[k] = v.Next();
        p.spare = v.Next();
    }
    for (int j = 0; j <= g_routeLeverCount; ++j) FILL(v, g_routeLevers[j], RouteLever, controlMode, displayY);
    for (int j = 0; j <= g_routeButtonCount; ++j) FILL(v, g_routeButtons[j], RouteButton, lever, displayY);
    for (int j = 0; j <= g_stationCount; ++j) {
        Station& st = g_stations[j];
        FILL(v, st, Station, passengerBase, passengerParam2);
        v.Text(st.letterName, sizeof st.letterName);
        v.Text(st.shortName, sizeof st.shortName);
        v.Text(st.name, sizeof st.name);
        v.Text(st.melodyFile, sizeof st.melodyFile);
        st.waitingTotal = v.Next();
        st.generatedTotal = v.Next();
        st.alightedTotal = v.Next();
        st.surgeMark = v.Next();
        st.pathMark = v.Next();
        st.importTimeDisplay = v.Next();
        for (int k = 1; k <= g_stationCount; ++k) {
            for (int* a : {st.waiting, st.share, st.nextDiagram, st.bestArrival, st.firstLegDiagram,
                           st.plannedArrival, st.firstLegBoarding, st.travelTime})
                a[k] = v.Next();
            for (int g = 0; g < kPassengerGroups; ++g) st.groupWaiting[g][k] = v.Next();
        }
    }
    for (int j = 0; j <= g_railCount; ++j) {
        Rail& r = g_rails[j];
        r.nextRail = v.Next();
        r.prevRail = v.Next();
        r.aspect = v.Next();
        r.accident = v.Next();
        r.pathMark = v.Next();
        r.aspectSource = v.Next();
        r.occupant = v.Next();
        r.standardStopTime = v.Next();
    }
    for (int j = 0; j <= g_pRailCount; ++j) {
        g_pRails[j].open = v.Next();
        g_pRails[j].routeLock = v.Next();
    }
    auto schedule = [&v](AccidentSchedule* s) { *s = AccidentSchedule{v.Next(), v.Next(), v.Next(), v.Next()}; };
    auto texts = [&v](AccidentTexts*& t) {
        AccidentTexts filled{};
        for (auto& text : filled.text) v.Text(text, sizeof text);
        SetAccidentTexts(&t, &filled);
    };
    for (int j = 1; j <= g_accidentBetweenCount; ++j) {
        AccidentBetween& a = g_accidentBetweens[j];
        FILL(v, a, AccidentBetween, targetA, origin);
        schedule(a.schedule);
        texts(a.texts);
    }
    for (int j = 1; j <= g_accidentRailCount; ++j) {
        AccidentRail& a = g_accidentRails[j];
        FILL(v, a, AccidentRail, rail, origin);
        schedule(a.schedule);
        texts(a.texts);
    }
    for (int j = 1; j <= g_accidentPointCount; ++j) {
        AccidentPoint& a = g_accidentPoints[j];
        FILL(v, a, AccidentPoint, point, origin);
        schedule(a.schedule);
        texts(a.texts);
    }
    for (int j = 1; j <= g_accidentUnitCount; ++j) {
        AccidentUnit& a = g_accidentUnits[j];
        FILL(v, a, AccidentUnit, unit, origin);
        schedule(a.schedule);
        texts(a.texts);
    }
    for (int j = 1; j <= g_accidentStationCount; ++j) {
        AccidentStation& a = g_accidentStations[j];
        FILL(v, a, AccidentStation, station, origin);
        schedule(a.schedule);
        texts(a.texts);
    }
    g_simTime = v.Next();
    g_rollbackStack->signalStopSeconds = v.Next();
    g_rollbackStack->terminalDelaySeconds = v.Next();
}
#undef FILL

std::string Fixture(const char* name) {
    std::ifstream f(std::string(VELMORA_TEST_DATA) + "/snapshot/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class SnapshotColumns : public RunStateTest {
protected:
    std::string Write(const Snapshot* s, const std::string& name) {
        plat::AtomicFile file;
        std::FILE* f = file.Open(Path(name).c_str());
        EXPECT_NE(nullptr, f);
        EXPECT_EQ(1, WriteSnapshotFile(f, s));
        EXPECT_TRUE(file.Commit(false));
        return ReadRaw(name);
    }
};

TEST_F(SnapshotColumns, EveryColumnIsWrittenInItsPlaceAndReadBackIntoItsField) {
    FillEveryColumn();
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    const std::string written = Write(s, "every.csv");
    DestroySnapshot(s);
    const std::string fixture = Fixture("every_column.csv");
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(fixture, written);

    // Read back and written again: the same bytes, so every field came back where it was.
    Snapshot* read = NewSnapshot(1);
    ASSERT_EQ(1, ReadSnapshotFile(read, Path("every.csv").c_str(), this));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(written, Write(read, "again.csv"));
    DestroySnapshot(read);
}

// Numbers are read as atoi reads them, clamped to the int range, wherever they stand in a row.
TEST_F(SnapshotColumns, NumbersReadAsAtoiReadsThemWithinTheIntRange) {
    const std::string text = snaptest::StateText();
    const std::string delay = "\n1,3,1,列車1,4,11,0,";  // train 1's row up to its delay of 11
    const std::string stop = "\n2,0,1,0,101,10,0,21,\n";  // rail 1's words, its stop time last
    ASSERT_NE(std::string::npos, text.find(delay));
    ASSERT_NE(std::string::npos, text.find(stop));
    struct Case {
        const char* field;
        int value;
    };
    const Case cases[] = {
        {"11", 11},         {" 12", 12},           {"+7", 7},
        {"-8", -8},         {"12abc", 12},         {"", 0},
        {"-", 0},           {"1234567890", 1234567890}, {"0000000000012", 12},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"-00000000000000000000000005", -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string t = text;
        t.replace(t.find(delay), delay.size(), "\n1,3,1,列車1,4," + std::string(c.field) + ",0,");
        // The last field of a line, with no comma after it.
        t.replace(t.find(stop), stop.size(), "\n2,0,1,0,101,10,0," + std::string(c.field) + "\n");
        WriteRaw("numbers.csv", t);
        Snapshot* s = NewSnapshot(1);
        ASSERT_EQ(1, ReadSnapshotFile(s, Path("numbers.csv").c_str(), nullptr));
        EXPECT_EQ(c.value, s->trains[1].delay);
        EXPECT_EQ(0, s->trains[1].startRail);  // the field after it is still its own
        EXPECT_EQ(c.value, s->rails[1].standardStopTime);
        EXPECT_EQ(3, s->rails[2].nextRail);  // and the next line is read as before
        DestroySnapshot(s);
    }
}

// Integers are written as printf writes "%d," at every width and sign: a lone number on its line
// (the clock) and the numbers of a row (a rail's words), with or without a cache.
TEST_F(SnapshotColumns, IntegersAreWrittenAsPrintfWritesThemAtEveryWidth) {
    const int values[] = {0,        1,         9,          10,         99,        100,        999,
                          1000,     9999,      10000,      10001,      99999,     100000,     999999,
                          1000000,  9999999,   10000000,   99999999,   100000000, 100000001,  999999999,
                          1000000000, 1234567890, INT_MAX,  -1,        -9,        -10,        -99,
                          -100,     -9999,     -10000,     -99999999,  -100000000, -1000000000, INT_MIN + 1,
                          INT_MIN};
    SnapshotTextCache cache;
    for (const int v : values) {
        SCOPED_TRACE(v);
        g_simTime = v;
        g_rails[1].aspect = v;
        g_rails[1].standardStopTime = -v / 3;
        Snapshot* s = NewSnapshot(1);
        CaptureSnapshot(s);
        const std::string plain = snaptest::SnapshotText(s);
        char* data = nullptr;
        std::size_t size = 0;
        std::FILE* f = open_memstream(&data, &size);
        EXPECT_EQ(1, WriteSnapshotFile(f, s, false, &cache));
        std::fclose(f);
        const std::string kept(data, size);
        std::free(data);
        DestroySnapshot(s);
        EXPECT_EQ(plain, kept);
        char clock[32];
        std::snprintf(clock, sizeof clock, "%d,\n", v);
        EXPECT_EQ(0u, plain.find(clock));
        char row[128];
        std::snprintf(row, sizeof row, "\n2,0,%d,0,101,10,0,%d,\n", v, -v / 3);
        EXPECT_NE(std::string::npos, plain.find(row));
    }
}

}  // namespace
