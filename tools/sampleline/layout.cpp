// The map of a line: the track pieces of every station and of the line between them, the points,
// the targets and stations with their platforms, the panel drawing, the levers and buttons of the
// interlocked stations and the speed limits and gradients of the line.
#include <algorithm>
#include <cstdio>

#include "line.h"
#include "model/detail.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/station.h"
#include "model/target.h"
#include "platform/text/cp932.h"
#include "storage/load_checks.h"
#include "track.h"

namespace sampleline {

namespace {

constexpr int kYDown = 100;     // the down (rightward) main track
constexpr int kYUp = 120;       // the up main track
constexpr int kYDownLoop = 80;
constexpr int kYUpLoop = 140;
constexpr int kPlatformLength = 220;
constexpr int kStopPosition = 200;   // 20 m before the platform's end: a train stops clear of a red exit signal
constexpr int kDepotTrackLength = 240;
constexpr int kDepotStop = 215;
constexpr int kBlockWidth = 120;     // panel units of one block section
constexpr int kYardSpeed = 45;       // km/h over the points of a yard
constexpr int kDepotSpeed = 25;

// Signal sets (see the signal section of the timetable).
constexpr int kSignalLine = 1;      // five aspects, block signals
constexpr int kSignalStation = 2;   // three aspects, home and starting signals
constexpr int kSignalShunt = 3;     // two aspects, the depot

// Track names: the station's name and a part naming the track, so that the name translation can
// put them together again from the translated parts.
struct Suffix {
    const char* jp;
    const char* enShort;
    const char* enLong;
};
constexpr Suffix kNone{"", "", ""};
constexpr Suffix kDownMain{"下本", "Dn", " Down Main"};
constexpr Suffix kUpMain{"上本", "Up", " Up Main"};
constexpr Suffix kDownLoop{"下副", "DnS", " Down Loop"};
constexpr Suffix kUpLoop{"上副", "UpS", " Up Loop"};
constexpr Suffix kTracks[] = {{"１番線", "1", " Track 1"}, {"２番線", "2", " Track 2"}, {"３番線", "3", " Track 3"},
                              {"４番線", "4", " Track 4"}, {"５番線", "5", " Track 5"}, {"６番線", "6", " Track 6"},
                              {"７番線", "7", " Track 7"}, {"８番線", "8", " Track 8"}};

struct Names {
    std::string name, shortName, letter;
};

class LayoutBuilder {
public:
    LayoutBuilder(const LineDef& line, int language) : line_(line), lang_(language) {}

    std::string Run(Layout* out);

private:
    struct End {
        int down = 0, up = 0;  // nodes where the two main tracks end
        int x = 0;
        int chainage = 0;
    };

    const LineDef& line_;
    const int lang_;
    Track track_;
    Layout* out_ = nullptr;
    std::vector<Names> names_;           // by target
    std::vector<const StationDef*> defs_;  // by target
    std::vector<int> chainage_;          // by target: where the diagrams place it
    int depot_ = 0;                      // the depot of the line being built
    std::vector<std::vector<int>> platformPieces_;  // by target: the platform tracks in panel order
    std::vector<std::pair<int, int>> boxes_;        // by target: the x range of the station's box
    std::vector<int> boxY_;
    std::vector<int> blockPieces_;       // main-line pieces outside the stations
    std::vector<int> cutCandidates_;     // x of block joints
    int pointNumber_ = 0;                // points of the station being built
    int stationIndex_ = 0;

    bool English() const { return lang_ == 1; }
    const Names& N(int target) const { return names_[target]; }

    int Node(int x, int y, int chainage) { return track_.Node(x, y, chainage); }

    // A piece inside station t (its yard when yard is set).
    int StationPiece(int t, int left, int right, const Suffix& s, bool yard, int speed) {
        PieceDef p;
        p.left = left;
        p.right = right;
        p.station = t;
        p.yard = yard ? t : 0;
        p.speedLimit = speed;
        NameInStation(&p, t, s);
        return track_.Piece(p);
    }
    int Platform(int t, int left, int right, const Suffix& s, bool yard, int signal, int speed = 0) {
        PieceDef p;
        p.left = left;
        p.right = right;
        p.station = t;
        p.target = t;
        p.yard = yard ? t : 0;
        p.stopPosition = kStopPosition;
        p.signalLeft = p.signalRight = signal;
        p.speedLimit = speed;
        NameInStation(&p, t, s);
        const int piece = track_.Piece(p);
        platformPieces_[t].push_back(piece);
        return piece;
    }
    void NameInStation(PieceDef* p, int t, const Suffix& s) const {
        if (English()) {
            p->name = N(t).shortName + s.enLong;
            p->shortName = N(t).shortName + s.enShort;
        } else {
            p->name = N(t).name + s.jp;
            p->shortName = N(t).shortName + s.jp;
        }
    }
    void NameBetween(PieceDef* p, int a, int b, const Suffix& s) const {
        if (English()) {
            p->name = N(a).shortName + "==" + N(b).shortName + s.enLong;
            p->shortName = N(a).letter + "==" + N(b).letter + s.enShort;
        } else {
            p->name = N(a).name + "＝" + N(b).name + s.jp;
            p->shortName = N(a).letter + "＝" + N(b).letter + s.jp;
        }
    }
    std::string Key() {
        ++pointNumber_;
        // Fixed widths once the targets need three digits, so that no two keys are the same.
        if (line_.benchmark && names_.size() > 100) return plat::Format("%03d%02d", stationIndex_, pointNumber_);
        if (line_.benchmark) return plat::Format("%02d%d", stationIndex_, pointNumber_);
        return plat::Format("%s%d", defs_[stationIndex_]->letter[1], pointNumber_);
    }
    int Point(int labelX, int labelY, std::vector<Turnout> turnouts) {
        PointDef p;
        p.key = Key();
        p.turnouts = std::move(turnouts);
        p.labelX = labelX;
        p.labelY = labelY;
        return track_.Point(p);
    }

    End CityTerminus(int t, int x);
    End Between(const End& from, int a, int b, int toChainage, int width);
    End SimpleStation(int t, const End& in);
    End PassingStation(int t, const End& in, bool crossover);
    void OuterTerminus(int t, const End& in);
    void Depot(int depot, int node, int x, int chainage);

    void Targets();
    void Drawing();
    void Levers();
    void Details();
};

std::string LayoutBuilder::Run(Layout* out) {
    out_ = out;
    const int n = static_cast<int>(line_.stations.size());
    const int copies = 1 + static_cast<int>(line_.copies.size());
    const int targets = copies * (n + 1);
    out->rails.assign(targets + 1, StationRails{});
    names_.assign(targets + 1, Names{});
    defs_.assign(targets + 1, nullptr);
    chainage_.assign(targets + 1, 0);
    platformPieces_.assign(targets + 1, {});
    boxes_.assign(targets + 1, {0, 0});
    boxY_.assign(targets + 1, 50);

    std::vector<int> cuts;
    int x0 = 40;
    for (int copy = 0; copy < copies; ++copy) {
        const std::vector<StationDef>& defs = copy == 0 ? line_.stations : line_.copies[copy - 1].stations;
        const StationDef& depotDef = copy == 0 ? line_.depot : line_.copies[copy - 1].depot;
        LineLayout ll;
        ll.first = copy * (n + 1) + 1;
        ll.stations = n;
        ll.depot = ll.first + n;
        out->lines.push_back(ll);
        for (int k = 0; k <= n; ++k) {
            const StationDef& s = k < n ? defs[k] : depotDef;
            const int t = ll.first + k;
            defs_[t] = &s;
            names_[t] = Names{s.name[lang_], s.shortName[lang_], s.letter[lang_]};
            chainage_[t] = s.chainage;
        }
        depot_ = ll.depot;
        cutCandidates_.clear();
        if (copy > 0) cuts.push_back(x0 - 150);

        End end;
        for (int k = 0; k < n; ++k) {
            const int t = ll.first + k;
            stationIndex_ = t;
            pointNumber_ = 0;
            const StationDef& s = *defs_[t];
            if (k > 0) {
                // The line to this station ends where its yard or platforms begin.
                int entry = s.chainage;
                if (s.kind == StationKind::Passing) entry -= s.crossover ? 150 : 80;
                if (s.kind == StationKind::TerminusRight) entry -= 200;
                end = Between(end, t - 1, t, entry, kBlockWidth);
            }
            switch (s.kind) {
            case StationKind::TerminusLeft: end = CityTerminus(t, x0); break;
            case StationKind::Simple: end = SimpleStation(t, end); break;
            case StationKind::Passing: end = PassingStation(t, end, s.crossover); break;
            case StationKind::TerminusRight: OuterTerminus(t, end); break;
            }
        }
        // Two rows for the line, cut at the block joint nearest its middle.
        int right = x0;
        for (int p = 1; p <= track_.PieceCount(); ++p) right = std::max(right, track_.NodeX(track_.PieceAt(p).right));
        const int middle = (x0 + right) / 2;
        int cut = 0;
        for (int x : cutCandidates_)
            if (!cut || std::abs(x - middle) < std::abs(cut - middle)) cut = x;
        if (cut) cuts.push_back(cut);
        x0 = right + 300;
    }
    track_.SetRows(cuts, 40, line_.rowHeight);

    const std::string problem = track_.Build();
    if (!problem.empty()) return problem;
    Targets();
    Drawing();
    Levers();
    Details();
    storage::RebuildJumps();
    BuildRailDirectionNames();
    return "";
}

// Stub platforms 1 to 4 from the top, the two main tracks leaving to the right: two turnouts pair
// the platforms onto the tracks, then one crossover lets trains from platforms 3 and 4 out onto
// the down track and one lets arrivals on the up track into platforms 1 and 2.
LayoutBuilder::End LayoutBuilder::CityTerminus(int t, int x) {
    const int ys[4] = {kYDownLoop, kYDown, kYUp, kYUpLoop};
    int a[4], p[4];
    for (int k = 0; k < 4; ++k) {
        const int buffer = Node(x, ys[k], 0);
        a[k] = Node(x + 160, ys[k], kPlatformLength);
        p[k] = Platform(t, buffer, a[k], kTracks[k], true, kSignalStation, kYardSpeed);
    }
    const int c0 = kPlatformLength;
    const int n2 = Node(x + 220, kYDown, c0 + 70), n3 = Node(x + 220, kYUp, c0 + 70);
    const int lead1 = StationPiece(t, a[0], n2, kNone, true, kYardSpeed);
    const int lead2 = StationPiece(t, a[1], n2, kNone, true, kYardSpeed);
    const int lead3 = StationPiece(t, a[2], n3, kNone, true, kYardSpeed);
    const int lead4 = StationPiece(t, a[3], n3, kNone, true, kYardSpeed);
    const int c2 = Node(x + 260, kYDown, c0 + 110), c3 = Node(x + 260, kYUp, c0 + 110);
    StationPiece(t, n2, c2, kNone, true, kYardSpeed);
    StationPiece(t, n3, c3, kNone, true, kYardSpeed);
    Point(x + 212, 62, {Turnout{n2, lead2, lead1}});
    Point(x + 212, 146, {Turnout{n3, lead3, lead4}});
    const int d2 = Node(x + 320, kYDown, c0 + 170), d3 = Node(x + 320, kYUp, c0 + 170);
    const int dx2 = StationPiece(t, c2, d2, kNone, true, kYardSpeed);
    const int ux2 = StationPiece(t, c3, d3, kNone, true, kYardSpeed);
    const int x2 = StationPiece(t, c3, d2, kNone, true, kYardSpeed);
    Point(x + 290, 146, {Turnout{c3, ux2, x2}, Turnout{d2, dx2, x2}});
    const int e2 = Node(x + 360, kYDown, c0 + 210), e3 = Node(x + 360, kYUp, c0 + 210);
    StationPiece(t, d2, e2, kNone, true, kYardSpeed);
    StationPiece(t, d3, e3, kNone, true, kYardSpeed);
    const int f2 = Node(x + 420, kYDown, c0 + 270), f3 = Node(x + 420, kYUp, c0 + 270);
    const int dx1 = StationPiece(t, e2, f2, kNone, true, kYardSpeed);
    const int ux1 = StationPiece(t, e3, f3, kNone, true, kYardSpeed);
    const int x1 = StationPiece(t, e2, f3, kNone, true, kYardSpeed);
    Point(x + 390, 62, {Turnout{e2, dx1, x1}, Turnout{f3, ux1, x1}});
    for (int k = 0; k < 4; ++k) {
        out_->rails[t].arrive.push_back(Track::RailLeft(p[k]));
        out_->rails[t].depart.push_back(Track::RailRight(p[k]));
    }
    boxes_[t] = {x, x + 160};
    boxY_[t] = 30;
    return End{f2, f3, x + 420, c0 + 270};
}

// Block sections of both main tracks, of equal length and at most the line's longest block, each
// made of the line's number of track circuits; a block's signal stands at its exit end, so the
// rightward rails carry it on the block's last circuit and the leftward rails on its first.
LayoutBuilder::End LayoutBuilder::Between(const End& from, int a, int b, int toChainage, int width) {
    const int length = toChainage - from.chainage;
    const int blocks = std::max(1, (length + line_.maxBlock - 1) / line_.maxBlock);
    const int circuits = std::max(1, line_.circuits);
    const int parts = blocks * circuits;
    End end = from;
    for (int i = 1; i <= parts; ++i) {
        const int c = from.chainage + static_cast<int>(static_cast<long long>(length) * i / parts);
        const int x = from.x + width * i / circuits;
        const int d = Node(x, kYDown, c), u = Node(x, kYUp, c);
        const int inBlock = (i - 1) % circuits;
        for (int track = 0; track < 2; ++track) {
            PieceDef p;
            p.left = track == 0 ? end.down : end.up;
            p.right = track == 0 ? d : u;
            p.signalLeft = inBlock == 0 ? kSignalLine : 0;
            p.signalRight = inBlock == circuits - 1 ? kSignalLine : 0;
            NameBetween(&p, a, b, track == 0 ? kDownMain : kUpMain);
            blockPieces_.push_back(track_.Piece(p));
        }
        if (i < parts && inBlock == circuits - 1) cutCandidates_.push_back(x);
        end = End{d, u, x, c};
    }
    return end;
}

LayoutBuilder::End LayoutBuilder::SimpleStation(int t, const End& in) {
    const int x = in.x, c = in.chainage;
    const int d = Node(x + 120, kYDown, c + kPlatformLength), u = Node(x + 120, kYUp, c + kPlatformLength);
    const int dp = Platform(t, in.down, d, kDownMain, false, kSignalLine);
    const int up = Platform(t, in.up, u, kUpMain, false, kSignalLine);
    StationRails& r = out_->rails[t];
    r.localRail[2] = r.rapidRail[2] = Track::RailRight(dp);
    r.localRail[1] = r.rapidRail[1] = Track::RailLeft(up);
    boxes_[t] = {x, x + 120};
    return End{d, u, x + 120, c + kPlatformLength};
}

// Main and loop tracks in each direction beside two island platforms; locals stop on the loops,
// so that rapids can pass them on the mains. A crossover on the left lets trains on the down
// platforms leave leftwards onto the up track.
LayoutBuilder::End LayoutBuilder::PassingStation(int t, const End& in, bool crossover) {
    int x = in.x, c = in.chainage;
    int n1 = in.down, n3 = in.up;
    if (crossover) {
        const int dR = Node(x + 40, kYDown, c + 50), uR = Node(x + 40, kYUp, c + 50);
        const int dStraight = StationPiece(t, in.down, dR, kNone, true, 0);
        const int uStraight = StationPiece(t, in.up, uR, kNone, true, 0);
        const int diagonal = StationPiece(t, in.up, dR, kNone, true, kYardSpeed);
        Point(x + 20, kYDown - 38, {Turnout{in.up, uStraight, diagonal}, Turnout{dR, dStraight, diagonal}});
        n1 = Node(x + 60, kYDown, c + 70);
        n3 = Node(x + 60, kYUp, c + 70);
        StationPiece(t, dR, n1, kNone, true, 0);
        StationPiece(t, uR, n3, kNone, true, 0);
        x += 60;
        c += 70;
    }
    const int platformStart = c + 80, platformEnd = platformStart + kPlatformLength, out = platformEnd + 80;
    const int m1 = Node(x + 40, kYDown, platformStart), l1 = Node(x + 40, kYDownLoop, platformStart);
    const int um1 = Node(x + 40, kYUp, platformStart), ul1 = Node(x + 40, kYUpLoop, platformStart);
    const int m2 = Node(x + 160, kYDown, platformEnd), l2 = Node(x + 160, kYDownLoop, platformEnd);
    const int um2 = Node(x + 160, kYUp, platformEnd), ul2 = Node(x + 160, kYUpLoop, platformEnd);
    const int n2 = Node(x + 200, kYDown, out), n4 = Node(x + 200, kYUp, out);

    const int dMainIn = StationPiece(t, n1, m1, kNone, true, 0);
    const int dLoopIn = StationPiece(t, n1, l1, kNone, true, kYardSpeed);
    const int uMainOut = StationPiece(t, n3, um1, kNone, true, 0);
    const int uLoopOut = StationPiece(t, n3, ul1, kNone, true, kYardSpeed);
    const int dl = Platform(t, l1, l2, kDownLoop, true, kSignalStation);
    const int dm = Platform(t, m1, m2, kDownMain, true, kSignalStation);
    const int um = Platform(t, um1, um2, kUpMain, true, kSignalStation);
    const int ul = Platform(t, ul1, ul2, kUpLoop, true, kSignalStation);
    const int dMainOut = StationPiece(t, m2, n2, kNone, true, 0);
    const int dLoopOut = StationPiece(t, l2, n2, kNone, true, kYardSpeed);
    const int uMainIn = StationPiece(t, um2, n4, kNone, true, 0);
    const int uLoopIn = StationPiece(t, ul2, n4, kNone, true, kYardSpeed);
    Point(x + 8, kYDown - 38, {Turnout{n1, dMainIn, dLoopIn}});
    Point(x + 8, kYUpLoop + 6, {Turnout{n3, uMainOut, uLoopOut}});
    Point(x + 192, kYDown - 38, {Turnout{n2, dMainOut, dLoopOut}});
    Point(x + 192, kYUpLoop + 6, {Turnout{n4, uMainIn, uLoopIn}});

    StationRails& r = out_->rails[t];
    r.localRail[2] = Track::RailRight(dl);
    r.localRail[1] = Track::RailLeft(ul);
    r.rapidRail[2] = Track::RailRight(dm);
    r.rapidRail[1] = Track::RailLeft(um);
    boxes_[t] = {x + 40, x + 160};
    boxY_[t] = 30;
    return End{n2, n4, x + 200, out};
}

// Three through platforms: two crossovers on the left let arrivals on the down track reach every
// platform and departures from every platform reach the up track; on the right the platforms
// join into the depot lead.
void LayoutBuilder::OuterTerminus(int t, const End& in) {
    const int x = in.x, c = in.chainage;
    const int k1 = in.down, k4 = in.up;
    const int k2 = Node(x + 40, kYDown, c + 40), k3 = Node(x + 40, kYUp, c + 40);
    const int dStraight1 = StationPiece(t, k1, k2, kNone, true, kYardSpeed);
    const int diagonal1 = StationPiece(t, k1, k3, kNone, true, kYardSpeed);
    const int uStraight1 = StationPiece(t, k4, k3, kNone, true, kYardSpeed);
    Point(x + 20, kYDown - 38, {Turnout{k1, dStraight1, diagonal1}, Turnout{k3, uStraight1, diagonal1}});
    const int k2b = Node(x + 80, kYDown, c + 80), k5 = Node(x + 80, kYUp, c + 80);
    StationPiece(t, k2, k2b, kNone, true, kYardSpeed);
    StationPiece(t, k3, k5, kNone, true, kYardSpeed);
    const int k6 = Node(x + 120, kYDown, c + 120), k7 = Node(x + 120, kYUp, c + 120);
    const int dStraight2 = StationPiece(t, k2b, k6, kNone, true, kYardSpeed);
    const int diagonal2 = StationPiece(t, k5, k6, kNone, true, kYardSpeed);
    const int uStraight2 = StationPiece(t, k5, k7, kNone, true, kYardSpeed);
    Point(x + 100, kYUpLoop + 6, {Turnout{k5, uStraight2, diagonal2}, Turnout{k6, dStraight2, diagonal2}});
    const int k8 = Node(x + 160, kYDown, c + 160);
    StationPiece(t, k6, k8, kNone, true, kYardSpeed);
    const int platformStart = c + 200, platformEnd = platformStart + kPlatformLength;
    const int p1l = Node(x + 200, kYDownLoop, platformStart), p2l = Node(x + 200, kYDown, platformStart);
    const int p3l = Node(x + 200, kYUp, platformStart);
    const int lead2 = StationPiece(t, k8, p2l, kNone, true, kYardSpeed);
    const int lead1 = StationPiece(t, k8, p1l, kNone, true, kYardSpeed);
    StationPiece(t, k7, p3l, kNone, true, kYardSpeed);
    Point(x + 160, kYDown - 38, {Turnout{k8, lead2, lead1}});
    const int p1r = Node(x + 320, kYDownLoop, platformEnd), p2r = Node(x + 320, kYDown, platformEnd);
    const int p3r = Node(x + 320, kYUp, platformEnd);
    int p[3];
    p[0] = Platform(t, p1l, p1r, kTracks[0], true, kSignalStation, kYardSpeed);
    p[1] = Platform(t, p2l, p2r, kTracks[1], true, kSignalStation, kYardSpeed);
    p[2] = Platform(t, p3l, p3r, kTracks[2], true, kSignalStation, kYardSpeed);
    const int t4 = Node(x + 360, kYDown, platformEnd + 70);
    const int out2 = StationPiece(t, p2r, t4, kNone, true, kYardSpeed);
    const int out1 = StationPiece(t, p1r, t4, kNone, true, kYardSpeed);
    Point(x + 352, kYDown - 38, {Turnout{t4, out2, out1}});
    const int t4b = Node(x + 400, kYDown, platformEnd + 110);
    StationPiece(t, t4, t4b, kNone, true, kYardSpeed);
    const int t5 = Node(x + 440, kYDown, platformEnd + 150);
    const int leadB = StationPiece(t, t4b, t5, kNone, true, kYardSpeed);
    const int out3 = StationPiece(t, p3r, t5, kNone, true, kYardSpeed);
    Point(x + 432, kYUpLoop + 6, {Turnout{t5, leadB, out3}});
    for (int k = 0; k < 3; ++k) {
        out_->rails[t].arrive.push_back(Track::RailRight(p[k]));
        out_->rails[t].depart.push_back(Track::RailLeft(p[k]));
    }
    boxes_[t] = {x + 200, x + 320};
    boxY_[t] = 30;

    const int depot = depot_;
    stationIndex_ = depot;
    pointNumber_ = 0;
    const int lead = Node(x + 520, kYDown, platformEnd + 480);
    PieceDef p0;
    p0.left = t5;
    p0.right = lead;
    p0.station = depot;
    p0.yard = depot;
    p0.speedLimit = kDepotSpeed;
    NameInStation(&p0, depot, kNone);
    track_.Piece(p0);
    Depot(depot, lead, x + 520, platformEnd + 480);
}

// Stabling tracks off a ladder that falls to the right; trains run in rightwards and stand with
// room to turn.
void LayoutBuilder::Depot(int depot, int node, int x, int chainage) {
    const int tracks = std::max(2, line_.depotTracks);
    int at = node, ax = x, ac = chainage;
    int firstX = 0, lastX = 0;
    for (int k = 0; k < tracks; ++k) {
        const int y = kYDown + 20 * k;
        int trackStart = at, sx = ax, sc = ac;
        if (k + 1 < tracks) {
            // The track leaves the ladder straight on; the ladder goes on down to the right.
            sx = ax + 40;
            sc = ac + 40;
            trackStart = Node(sx, y, sc);
            const int mid = Node(ax + 20, y + 10, ac + 30);
            const int toTrack = StationPiece(depot, at, trackStart, kNone, true, kDepotSpeed);
            const int onLadder = StationPiece(depot, at, mid, kNone, true, kDepotSpeed);
            Point(ax, y - 18, {Turnout{at, toTrack, onLadder}});
            const int next = Node(ax + 40, y + 20, ac + 60);
            StationPiece(depot, mid, next, kNone, true, kDepotSpeed);
            at = next;
            ax += 40;
            ac += 60;
        }
        const int end = Node(sx + 120, y, sc + kDepotTrackLength);
        PieceDef p;
        p.left = trackStart;
        p.right = end;
        p.station = depot;
        p.target = depot;
        p.yard = depot;
        p.stopPosition = kDepotStop;
        p.signalLeft = p.signalRight = kSignalShunt;
        p.speedLimit = kDepotSpeed;
        NameInStation(&p, depot, kTracks[std::min(k, 7)]);
        const int piece = track_.Piece(p);
        platformPieces_[depot].push_back(piece);
        out_->rails[depot].arrive.push_back(Track::RailRight(piece));
        out_->rails[depot].depart.push_back(Track::RailLeft(piece));
        if (!k) firstX = sx;
        lastX = std::max(lastX, sx + 120);
    }
    boxes_[depot] = {firstX, lastX};
    boxY_[depot] = 50;
    chainage_[depot] = chainage + 100;
}

void LayoutBuilder::Targets() {
    const int count = static_cast<int>(defs_.size()) - 1;
    AllocTargetTable(count);
    g_targetCount = count;
    AllocStationTable(count);
    g_stationCount = count;
    for (int t = 1; t <= count; ++t) {
        const StationDef& def = *defs_[t];
        bool depot = false;
        for (const LineLayout& l : out_->lines) depot = depot || l.depot == t;
        const int tracks = static_cast<int>(platformPieces_[t].size());
        const int scale = depot ? 1 : def.scale;

        Target& tg = g_targets[t];
        InitTarget(&tg);
        tg.key = t;
        tg.scale = scale;
        tg.timeDisplay = depot || def.kind == StationKind::TerminusLeft || def.kind == StationKind::TerminusRight ? 1 : 0;
        tg.trackNameDisplay = tracks > 2 ? 1 : 0;
        tg.trackSeparator = tracks > 2 ? 1 : 0;
        for (int& a : tg.axisPosition) a = chainage_[t] / 10;
        plat::CopyText(tg.letterName, sizeof tg.letterName, N(t).letter);
        plat::CopyText(tg.shortName, sizeof tg.shortName, N(t).shortName);
        plat::CopyText(tg.name, sizeof tg.name, N(t).name);
        ResizePlatforms(t, tracks);
        for (int i = 0; i < tracks; ++i) {
            const int piece = platformPieces_[t][i];
            FillPlatform(t, i, Track::RailLeft(piece), Track::RailRight(piece));
            ::Platform& pf = tg.platforms[i];
            if (English()) std::snprintf(pf.name, sizeof pf.name, "Track %d", i + 1);
        }

        Station& s = g_stations[t];
        s.scale = scale;
        s.crossSectionOrder = t - 1;
        s.melodyTime = scale >= 3 ? 8 : (scale == 2 ? 5 : 0);
        s.doorCloseMin = 5;
        s.doorCloseMid = 8;
        s.doorCloseMax = 12;
        s.passengerParam1 = depot ? 0 : (scale == 3 ? 3000 : scale == 2 ? 1200 : 400);
        s.passengerParam2 = depot ? 0 : (scale == 3 ? 120 : scale == 2 ? 50 : 20);
        plat::CopyText(s.letterName, sizeof s.letterName, N(t).letter);
        plat::CopyText(s.shortName, sizeof s.shortName, N(t).shortName);
        plat::CopyText(s.name, sizeof s.name, N(t).name);
        plat::CopyText(s.melodyFile, sizeof s.melodyFile, "station.wav");
    }
}

void LayoutBuilder::Drawing() {
    const int count = static_cast<int>(defs_.size()) - 1;
    AllocStationDrawTable(count);
    g_stationDrawCount = count;
    for (int t = 1; t <= count; ++t) {
        StationDraw& d = g_stationDraws[t];
        InitStationDraw(&d);
        d.station = t;
        d.row = track_.RowOfX(boxes_[t].first);
        d.drawX1 = boxes_[t].first;
        d.drawX2 = boxes_[t].second;
        d.drawY1 = boxY_[t];
        d.drawY2 = boxY_[t] + 20;
    }
    AllocJumpTable(8);
    g_jumpCount = 0;
}

// Start levers and destination buttons where an interlocked yard begins and ends and on its
// stopping tracks: a lever on a rail that leads into a yard or leaves a stopping track of one, a
// button on a rail that a yard leads onto or on a stopping track of one. Levers and buttons that
// lead nowhere (the walk ends at the end of a track first) are left out. Every lever works in
// request control, so that trains set their routes themselves.
void LayoutBuilder::Levers() {
    AllocRouteLeverTable(0);
    g_routeLeverCount = 0;
    AllocRouteButtonTable(0);
    g_routeButtonCount = 0;
    auto abs = [](int v) { return v < 0 ? -v : v; };
    auto inYard = [](int r) { return r > 0 && g_rails[r].yardTarget != 0; };
    auto hasStop = [](int r) {
        const Rail& x = g_rails[r];
        return x.stopPosition != 0 || (x.twinRail > 0 && g_rails[x.twinRail].stopPosition != 0);
    };
    auto onPoint = [](int r) { return g_pRails[g_rails[r].pRail].point != 0; };
    std::vector<char> lever(g_railCount + 1, 0), button(g_railCount + 1, 0);
    for (int r = 1; r <= g_railCount; ++r) {
        const int next = abs(g_rails[r].nextRail), prev = abs(g_rails[r].prevRail);
        if (next && ((inYard(r) && hasStop(r)) || (!inYard(r) && inYard(next)))) lever[r] = 1;
        if (prev && ((!inYard(r) && inYard(prev)) || (inYard(r) && hasStop(r)))) button[r] = 1;
    }
    // Whether the walk from r along its links meets a rail that can end (or start) a route
    // before the track ends; a link that is not open ends the walk and counts as leading on.
    auto leads = [&](int r, bool forward) {
        int cur = r;
        for (int step = 0; step <= g_railCount; ++step) {
            const int link = forward ? g_rails[cur].nextRail : g_rails[cur].prevRail;
            if (link < 0) return true;
            if (link == 0) return false;
            cur = link;
            if ((forward ? button[cur] : lever[cur]) || hasStop(cur) || onPoint(cur)) return true;
        }
        return false;
    };
    std::vector<int> levers, buttons;
    for (int r = 1; r <= g_railCount; ++r) {
        if (lever[r] && leads(r, true)) levers.push_back(r);
        if (button[r] && (g_rails[r].prevRail <= 0 || leads(r, false))) buttons.push_back(r);
    }
    for (int r : buttons) AddRouteButton(r, 0);
    for (int r : levers) AddRouteLever(r, 0);
    // Trains set their routes themselves, each from its last stop before the lever: looking
    // further ahead a train kilometres away takes the route (and the crossing paths of a
    // station throat) from the trains that are there first.
    for (int i = 1; i <= g_routeLeverCount; ++i) {
        g_routeLevers[i].controlMode = 2;
        g_routeLevers[i].stationStop = 1;
    }
}

void LayoutBuilder::Details() {
    RecreateDetailTable(0);
    for (const Stretch& s : line_.stretches) {
        for (int piece : blockPieces_) {
            const PieceDef& p = track_.PieceAt(piece);
            const int c0 = track_.Chainage(p.left), c1 = track_.Chainage(p.right);
            const int from = std::max(s.from, c0), to = std::min(s.to, c1);
            if (from >= to) continue;
            for (int dir = 1; dir <= 2; ++dir) {
                Detail d{};
                d.rail = Track::Rail(piece, dir);
                d.start = dir == 2 ? from - c0 : c1 - to;
                d.end = dir == 2 ? to - c0 : c1 - from;
                d.speedLimit = s.speedLimit;
                d.gradient = dir == 2 ? s.gradient : -s.gradient;
                d.curveRadius = s.curveRadius;
                g_detailTable->Put(d);
            }
        }
    }
}

}  // namespace

std::string BuildLayout(const LineDef& line, int language, Layout* layout) {
    LayoutBuilder b(line, language);
    return b.Run(layout);
}

}  // namespace sampleline
