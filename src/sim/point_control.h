// Point operation during the run and the automatic point control of every point by its control
// mode and request slots.
//
// OperatePoint is the one way a point changes position while the line runs: the dispatcher's
// hand throw (and a typed point key), a route request and the automatic control all come here.
// After a throw the signals and every train's path are recomputed.
#pragma once

#include "model/point.h"  // PointClaimant

// Throws point p one position in the direction of step (+1 or -1), or, with a target rail, on
// until that rail of the point is passable. A hand operation (silent 0) reports every refusal
// with a beep and may lift request or notice control; a silent call (the route requests and the
// automatic control) reports nothing but the consist-length warning, once per stand of the
// train. Returns 1 when thrown or already set for the target, 0 when refused.
int OperatePoint(int p, int step, int silent, int targetRail);
// The trains the last throw asked whether one has run onto the point: inside a quiet stretch only
// those of the point's networks of track, kept by network.
int TrainsAskedByLastThrow();
// The stands already warned about are forgotten: the running state was restored (a train may
// stand there again as it did) or the trains were renumbered.
void ForgetConsistLengthWarnings();
// The train approaching or on the point (the track panel's name for the point's claimant).
inline int PointApproachLock(int p) { return PointClaimant(p); }
// Back to the normal position, unless order or combined control still serves a request.
void ReturnPointToNormal(int p);
// Phase 2 of the simulated second.
void PointControlTick();

// With the check on, the control also names the claimants from every rail where it would take
// them from its kept list of the points' rails, and counts the points where the two differ; and
// it takes the point of each rail under a train from its connection, and counts the rails where
// the list names another.
struct PointClaimantCheck {
    int checked = 0;  // seconds compared
    int misses = 0;   // points whose claimant the list gave otherwise
    int pointMisses = 0;  // rails under trains whose point the list gave otherwise
};
void SetPointClaimantCheck(bool on);
PointClaimantCheck PointClaimantCheckCounts();

// AddPointRequest for the simulation's trains, whose claims (a holder set just before) and
// requests the control serves: inside a quiet stretch it lists the point among those it serves
// each second.
void RequestLivePoint(int p, int train, int rail);
// With the check on, the control counts each second the points that have a holder, a request,
// an occupant or a claimant but are missing from its list.
struct LivePointCheck {
    int checked = 0;  // seconds compared
    int misses = 0;   // points missing from the list
};
void SetLivePointCheck(bool on);
LivePointCheck LivePointCheckCounts();
// The points the last second of the control looked at, and the rails whose claims it read.
int PointsWalkedLastSecond();
int ClaimRailsLookedAtLastSecond();

// While one lives, throws leave the signal pass and the trains' paths to the end of the
// outermost one, which runs them once when a point moved. A route request throws all its points
// inside one, so a route with many points costs one recomputation.
class PointThrowBatch {
public:
    PointThrowBatch();
    ~PointThrowBatch();
    PointThrowBatch(const PointThrowBatch&) = delete;
    PointThrowBatch& operator=(const PointThrowBatch&) = delete;
};
