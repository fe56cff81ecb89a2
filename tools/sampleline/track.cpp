/*
 * Collects a track layout as nodes, pieces and points, checks it, and expands it into the global
 * rail, physical rail, point and row tables. Nodes, pieces and points refer to each other by
 * index, and Check treats index 0 as no node. Build calls Check first and stops on its message, so
 * a rejected layout leaves the tables as they were. It then makes two rails for each piece, one
 * per direction, joins them at plain nodes, and gives each point a table of links by position. Row
 * cuts split the long x axis into stacked rows.
 */
#include "track.h"

#include <algorithm>
#include <set>

#include "model/point.h"
#include "model/rail.h"
#include "model/station.h"
#include "platform/text/cp932.h"

namespace sampleline {

// The returned index is the id that piece and turnout definitions use to name this node. Nothing
// is validated until Check.
int Track::Node(int x, int y, int chainage) {
    nodes_.push_back(NodeRec{x, y, chainage});
    return static_cast<int>(nodes_.size()) - 1;
}

int Track::Piece(const PieceDef& def) {
    pieces_.push_back(def);
    return static_cast<int>(pieces_.size()) - 1;
}

int Track::Point(const PointDef& def) {
    points_.push_back(def);
    return static_cast<int>(points_.size()) - 1;
}

// Build takes the start of row k from cuts_[k - 2], so the cuts must be in ascending order
// whatever order the caller used.
void Track::SetRows(const std::vector<int>& cuts, int margin, int rowHeight) {
    cuts_ = cuts;
    std::sort(cuts_.begin(), cuts_.end());
    margin_ = margin;
    rowHeight_ = rowHeight;
}

// Rows count from 1, and an x lying exactly on a cut belongs to the row after it. With cuts 500
// and 1000, x 499 gives row 1, 500 gives row 2 and 1200 gives row 3.
int Track::RowOfX(int x) const {
    int row = 1;
    for (int c : cuts_)
        if (x >= c) ++row;
    return row;
}

// The midpoint decides, because an end may lie on a cut: with a cut at 500, a piece from 400 to
// 500 has midpoint 450 and stays in row 1.
int Track::PieceRow(int p) const {
    const PieceDef& s = pieces_[p];
    return RowOfX((nodes_[s.left].x + nodes_[s.right].x) / 2);
}

// Zero or negative when the chainage does not rise from left to right; Check rejects such pieces.
int Track::PieceLength(int p) const {
    const PieceDef& s = pieces_[p];
    return nodes_[s.right].chainage - nodes_[s.left].chainage;
}

namespace {

struct Sides {
    std::vector<int> left;   // pieces ending at the node
    std::vector<int> right;  // pieces starting at the node
};

}  // namespace

// Returns an empty string for a valid layout, otherwise the first problem found. Both output
// vectors are indexed by node, with 0 meaning no turnout there, and are complete only when the
// result is empty.
std::string Track::Check(std::vector<int>* pointOfNode, std::vector<int>* stems) const {
    const int nodes = static_cast<int>(nodes_.size());
    std::vector<Sides> sides(nodes);
    for (int p = 1; p <= PieceCount(); ++p) {
        const PieceDef& s = pieces_[p];
        // This range test has to come first, since the tests below index nodes_ with both ends.
        if (s.left <= 0 || s.left >= nodes || s.right <= 0 || s.right >= nodes)
            return plat::Format("piece %d: no such node", p);
        if (nodes_[s.left].x >= nodes_[s.right].x) return plat::Format("piece %d runs right to left", p);
        if (PieceLength(p) <= 0) return plat::Format("piece %d has no length", p);
        for (int c : cuts_)
            if (nodes_[s.left].x < c && c < nodes_[s.right].x) return plat::Format("piece %d crosses a row cut", p);
        sides[s.right].left.push_back(p);
        sides[s.left].right.push_back(p);
    }
    pointOfNode->assign(nodes, 0);
    stems->assign(nodes, 0);
    std::set<int> branchOf[2];  // branch pieces seen; pieces seen as stems
    std::vector<int> pointOfBranch(pieces_.size(), 0);
    for (int q = 1; q < static_cast<int>(points_.size()); ++q) {
        for (const Turnout& t : points_[q].turnouts) {
            if (t.node <= 0 || t.node >= nodes) return plat::Format("point %d: no such node", q);
            if ((*pointOfNode)[t.node]) return plat::Format("node %d in two turnouts", t.node);
            (*pointOfNode)[t.node] = q;
            const Sides& n = sides[t.node];
            // A turnout has one piece on its stem side and two on its branch side, facing either
            // way. If neither side holds exactly one piece, the size test below fails.
            const std::vector<int>* one = n.left.size() == 1 ? &n.left : &n.right;
            const std::vector<int>* two = n.left.size() == 1 ? &n.right : &n.left;
            if (one->size() != 1 || two->size() != 2) return plat::Format("node %d is no turnout", t.node);
            (*stems)[t.node] = (*one)[0];
            // The two branches may be listed in either order. Passing this test also proves both
            // are real piece numbers, so they can index pointOfBranch.
            if (!((*two)[0] == t.normal && (*two)[1] == t.reverse) && !((*two)[1] == t.normal && (*two)[0] == t.reverse))
                return plat::Format("node %d: branches %d %d are not its own", t.node, t.normal, t.reverse);
            for (int b : {t.normal, t.reverse}) {
                // A piece may be a branch at both of its ends, as in a crossover, but only when
                // both turnouts belong to the same point.
                if (pointOfBranch[b] && pointOfBranch[b] != q) return plat::Format("piece %d in two points", b);
                pointOfBranch[b] = q;
            }
            branchOf[1].insert((*one)[0]);
        }
        std::set<int> rails;
        // The set counts a shared branch once, and each piece takes two rail slots. Two turnouts
        // sharing their reverse piece have three distinct pieces, hence six rails.
        for (const Turnout& t : points_[q].turnouts) rails.insert({t.normal, t.reverse});
        if (2 * rails.size() > static_cast<std::size_t>(kPointRails)) return plat::Format("point %d has too many rails", q);
    }
    // Runs after all points are read, because a stem may turn up as a branch of a later point.
    // Together with the one-point rule for branches, it ensures that a branch's far end is either
    // a turnout of its own point or no turnout at all, which linkAt in Build relies on.
    for (int stem : branchOf[1])
        if (pointOfBranch[stem]) return plat::Format("piece %d is a stem and a branch", stem);
    for (int n = 1; n < nodes; ++n) {
        const std::size_t l = sides[n].left.size(), r = sides[n].right.size();
        const bool turnout = (l == 1 && r == 2) || (l == 2 && r == 1);
        // Catches a node with a turnout's shape that no point claims; Build would leave it
        // unjoined.
        if (turnout != ((*pointOfNode)[n] != 0)) return plat::Format("node %d: turnout without point", n);
        if (!turnout && (l > 1 || r > 1)) return plat::Format("node %d joins too many pieces", n);
    }
    return "";
}

std::string Track::Build() const {
    std::vector<int> pointOfNode, stems;
    const std::string problem = Check(&pointOfNode, &stems);
    if (!problem.empty()) return problem;

    const int nodes = static_cast<int>(nodes_.size());
    std::vector<Sides> sides(nodes);
    for (int p = 1; p <= PieceCount(); ++p) {
        sides[pieces_[p].right].left.push_back(p);
        sides[pieces_[p].left].right.push_back(p);
    }

    const int n = PieceCount();
    AllocRailTable(2 * n);
    g_railCount = 2 * n;
    AllocPRailTable(n);
    g_pRailCount = n;
    for (int p = 1; p <= n; ++p) {
        const PieceDef& s = pieces_[p];
        const NodeRec& a = nodes_[s.left];
        const NodeRec& b = nodes_[s.right];
        for (int dir = 1; dir <= 2; ++dir) {
            ::Rail& r = g_rails[Rail(p, dir)];
            InitRail(&r);
            r.direction = dir;
            r.station = s.station;
            r.target = s.target;
            r.yardTarget = s.yard;
            r.signalSet = dir == 1 ? s.signalLeft : s.signalRight;
            r.speedLimit = s.speedLimit;
            r.length = PieceLength(p);
            // 3 - dir swaps directions 1 and 2, so the two rails of a piece name each other.
            r.twinRail = Rail(p, 3 - dir);
            r.pRail = p;
            r.stopPosition = s.stopPosition;
            // The definition gives the gradient as met when running right, which is direction 2;
            // the opposite rail gets it negated, so 10 becomes -10.
            r.gradient = dir == 2 ? s.gradientRight : -s.gradientRight;
            r.row = PieceRow(p);
            r.drawX1 = dir == 1 ? a.x : b.x;
            r.drawY1 = dir == 1 ? a.y : b.y;
            r.drawX2 = dir == 1 ? b.x : a.x;
            r.drawY2 = dir == 1 ? b.y : a.y;
            plat::CopyText(r.shortName, sizeof r.shortName, s.shortName);
            plat::CopyText(r.name, sizeof r.name, s.name);
        }
        PRail& pr = g_pRails[p];
        InitPRail(&pr);
        pr.electrification = s.electrification;
        pr.railA = RailLeft(p);
        pr.railB = RailRight(p);
        pr.open = 1;
    }

    // Plain joints link both ways at once; a turnout's stem is linked by its point.
    for (int node = 1; node < nodes; ++node) {
        // Line ends have an empty side and are skipped too, so they get no link here.
        if (pointOfNode[node] || sides[node].left.size() != 1 || sides[node].right.size() != 1) continue;
        const int a = sides[node].left[0], b = sides[node].right[0];
        g_rails[RailRight(a)].nextRail = RailRight(b);
        g_rails[RailRight(b)].prevRail = RailRight(a);
        g_rails[RailLeft(b)].nextRail = RailLeft(a);
        g_rails[RailLeft(a)].prevRail = RailLeft(b);
    }

    const int points = static_cast<int>(points_.size()) - 1;
    AllocPointTable(points);
    g_pointCount = points;
    for (int q = 1; q <= points; ++q) {
        const PointDef& def = points_[q];
        ::Point& pt = g_points[q];
        InitPoint(&pt);
        plat::CopyText(pt.key, sizeof pt.key, def.key);
        pt.positions = 2;
        pt.position = 0;
        pt.normalPosition = 0;
        pt.controlMode = kPointRestore;
        pt.savedMode = kPointRestore;
        pt.labelRow = RowOfX(def.labelX);
        pt.labelX = def.labelX;
        pt.labelY = def.labelY;

        std::vector<int> branches;
        for (const Turnout& t : def.turnouts)
            for (int b : {t.normal, t.reverse})
                if (std::find(branches.begin(), branches.end(), b) == branches.end()) branches.push_back(b);
        // Slots follow piece numbers, not the order of the turnouts. Branches 3 and 5 fill slots 0
        // and 1 with the rails of 3, and 2 and 3 with those of 5.
        std::sort(branches.begin(), branches.end());

        // The link of piece `piece` across `node` in position `pos`, for the rails of direction dir.
        auto linkAt = [&](int node, int piece, int dir, int pos) {
            const bool pieceOnLeft = pieces_[piece].right == node;
            const std::vector<int>& other = pieceOnLeft ? sides[node].right : sides[node].left;
            // 0 marks the end of the line.
            if (other.empty()) return 0;
            const int neighbour = Rail(other[0], dir);
            if (pointOfNode[node] != q) return neighbour;  // a plain joint
            for (const Turnout& t : def.turnouts) {
                if (t.node != node) continue;
                const int open = pos == 0 ? t.normal : t.reverse;
                // A negative link names the stem rail while the turnout is set against this
                // branch. With stem 4, normal 5 and reverse 6, position 0 gives piece 5 plus
                // Rail(4, dir) and piece 6 the same number negated; position 1 swaps the signs.
                return open == piece ? Rail(stems[node], dir) : -Rail(stems[node], dir);
            }
            return neighbour;
        };
        // All turnouts of a point move together, so a piece is passable only if every one that has
        // it as a branch is set to it. A crossover piece that is reverse at both ends gives 0 in
        // position 0 and 1 in position 1.
        auto openIn = [&](int piece, int pos) {
            for (const Turnout& t : def.turnouts)
                if ((t.normal == piece || t.reverse == piece) && (pos == 0 ? t.normal : t.reverse) != piece) return 0;
            return 1;
        };

        int slot = 0;
        for (int piece : branches) {
            g_pRails[piece].point = q;
            for (int dir = 1; dir <= 2; ++dir) {
                const int rail = Rail(piece, dir);
                pt.rails[slot] = rail;
                const int leftNode = pieces_[piece].left, rightNode = pieces_[piece].right;
                for (int pos = 0; pos < pt.positions; ++pos) {
                    pt.passable[slot][pos] = openIn(piece, pos);
                    const int atLeft = linkAt(leftNode, piece, dir, pos);
                    const int atRight = linkAt(rightNode, piece, dir, pos);
                    // Direction 2 enters a piece at its left node and leaves at its right;
                    // direction 1 does the opposite.
                    pt.prevLinks[slot][pos] = dir == 2 ? atLeft : atRight;
                    pt.nextLinks[slot][pos] = dir == 2 ? atRight : atLeft;
                }
                ++slot;
            }
        }
        pt.railCount = slot;
    }
    // The joint loop skipped turnout nodes, so their rails get joined only by setting each point,
    // once its link tables are filled.
    for (int q = 1; q <= points; ++q) SetPointPosition(q, g_points[q].normalPosition);
    UpdateMaxPointNameLength();

    const int rows = RowCount();
    AllocRowTable(rows);
    g_rowCount = rows;
    for (int k = 1; k <= rows; ++k) {
        Row& row = g_rows[k];
        InitRow(&row);
        // Row 1 keeps the values from InitRow. With cuts 500 and 1000, row 3 gets shiftX -1000 and
        // lies two row heights down.
        if (k >= 2) {
            // The fold goes into the shift, minus the unfolded x where the row begins: the row
            // editing of the track panel reads the rows' bounds from it and writes breaks to it.
            row.originX = margin_;
            row.shiftX = -cuts_[k - 2];
            row.originY = (k - 1) * rowHeight_;
        }
    }
    return "";
}

}  // namespace sampleline
