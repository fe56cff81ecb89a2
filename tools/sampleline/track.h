// A track layout drawn as nodes and the track pieces between them, turned into the record tables:
// every piece becomes one PRail with its two directional rails, every group of turnouts that
// change together becomes one Point with its link matrices. The links and the matrices are
// derived from the layout, so they always agree with each other and with the drawing.
//
// Drawing and travel: a piece runs from its left node to its right node. Its rail of direction 1
// (railA, "←") is drawn from the left end (drawX1) to the right end and runs leftwards; its rail
// of direction 2 (railB, "→") is drawn the other way and runs rightwards. A train runs from end 2
// of a rail to end 1, so the next rail always starts where the rail ends.
//
// Rules the builder checks: a node joins one piece on each side, ends a track (one piece), or is
// a turnout (one stem piece on one side, two branch pieces on the other). Every turnout belongs to
// exactly one point. A branch piece belongs to one point only and a stem is never a branch, so no
// two points ever write the same link.
#pragma once

#include <string>
#include <vector>

namespace sampleline {

struct PieceDef {
    int left = 0;   // node indices
    int right = 0;
    int speedLimit = 0;   // km/h for both directions, 0 = the map's maximum
    int station = 0;      // Station of the rails, 0 = outside any station
    int target = 0;       // Target whose platform this is, 0 = none
    int yard = 0;         // Target whose yard holds the piece, 0 = none
    int stopPosition = 0; // metres from the rail's start, for both rails
    int signalLeft = 0;   // signal set of the leftward rail (direction 1)
    int signalRight = 0;  // signal set of the rightward rail (direction 2)
    int electrification = 3;
    int gradientRight = 0;  // per mille for the rightward rail; the leftward one gets the opposite
    std::string name;       // section name, both rails
    std::string shortName;
};

// The stem (the piece on the turnout's single side) is found from the layout.
struct Turnout {
    int node = 0;
    int normal = 0;   // branch open in position 0
    int reverse = 0;  // branch open in position 1
};

struct PointDef {
    std::string key;
    std::vector<Turnout> turnouts;
    int labelX = 0;  // label position on the panel (absolute, like the nodes)
    int labelY = 0;
};

// Places on the panel are absolute; the panel is cut into rows at given x positions, and every
// element gets the row it lies in with coordinates relative to that row's origin kept equal to
// the absolute ones (the rows' origins shift them on the screen). A node on a cut belongs to both
// rows, so the rails on either side still meet there.
class Track {
public:
    int Node(int x, int y, int chainage);
    int Piece(const PieceDef& def);  // length = the chainage between the two nodes
    int Point(const PointDef& def);

    // Rails and the PRail of piece p (1-based, in the order added).
    static int RailLeft(int p) { return 2 * p - 1; }
    static int RailRight(int p) { return 2 * p; }
    static int Rail(int p, int direction) { return direction == 1 ? RailLeft(p) : RailRight(p); }

    // Panel rows: row k + 1 starts at cuts[k]; rows are placed one under the other, each starting
    // at x = margin, rowHeight apart.
    void SetRows(const std::vector<int>& cuts, int margin, int rowHeight);
    int RowOfX(int x) const;  // 1-based
    int RowCount() const { return static_cast<int>(cuts_.size()) + 1; }

    int NodeX(int n) const { return nodes_[n].x; }
    int NodeY(int n) const { return nodes_[n].y; }
    int Chainage(int n) const { return nodes_[n].chainage; }
    int PieceCount() const { return static_cast<int>(pieces_.size()) - 1; }
    const PieceDef& PieceAt(int p) const { return pieces_[p]; }
    int PieceLength(int p) const;

    // Writes the rails, PRails, rows and points into the tables (freeing what they held) and sets
    // every point to its normal position. Returns an empty string, or what is wrong with the layout.
    std::string Build() const;

private:
    struct NodeRec {
        int x, y, chainage;
    };
    std::vector<NodeRec> nodes_{NodeRec{0, 0, 0}};
    std::vector<PieceDef> pieces_{PieceDef{}};
    std::vector<PointDef> points_{PointDef{}};
    std::vector<int> cuts_;
    int margin_ = 40;
    int rowHeight_ = 240;

    int PieceRow(int p) const;
    // Checks the rules and finds every turnout's stem (stems[node]).
    std::string Check(std::vector<int>* pointOfNode, std::vector<int>* stems) const;
};

}  // namespace sampleline
