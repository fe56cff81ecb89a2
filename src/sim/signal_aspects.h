// The signal pass: occupancy, claims and the aspect of every rail, rebuilt from the trains,
// points, routes and rail disruptions once per simulated second (phase 4 of the tick) and after
// every load, state reset and point operation.
//
// A rail's aspect is the speed (km/h, 0 = stop) a train may have when it passes the signal at
// the end of the rail. ATC and ATS use block signalling with the signal-set table; digital ATC
// gives every rail its own speed or 0 and leaves the rest to the braking curve (sim/braking.h).
// Every walk along rail links stops at a link below 1 and after as many steps as there are
// rails, so a loop in the data cannot hang the pass.
//
// A pass reads every rail record once and works on compact copies, worked out again only for the
// rails whose record, connection or disruption differs from the last pass's: the walks to the
// next signal and back to a lever are looked up from indexes updated when links change, walks
// behind stops that repeat an earlier walk of the pass end where they meet it, and the stops
// behind the track and the routes are kept while those and the claims stay the same, and worked
// out again only near the rails where they changed (a point thrown, a route set or released).
// Under interlocking the stops behind the trains and on their opposing tracks are kept too, by
// groups of trains whose stops reach common rails, and run again only for the groups of trains
// whose head or tail rail moved.
// The results are those of every walk taken step by step. The steps below, called on their own outside a pass, read
// the rails as they stand the same way (linear in the rails) and write back what they change.
#pragma once

// Debug check of the indexes a pass looks its walks up in (first signal ahead, block lengths,
// levers behind): with it on, every pass that updated them for the rails whose links changed
// only also derives them afresh and counts the rails whose derived data differ. It also looks at
// the rails off their kept stops that a pass of block signalling leaves to the trains' stops
// unseen (those the last pass found the trains' stops held) and counts those neither held nor
// back at their kept stops. The counts run from the switching.
struct SignalIndexCheck {
    long updates;     // passes that updated the indexes for changed rails only
    long mismatches;  // rails (and ring tables) found different from the fresh derivation, and
                      // rails left unseen that should have been looked at
    long railsSeen;   // rails off their kept stops that passes of block signalling looked at
};
void SetSignalIndexCheck(bool on);
SignalIndexCheck SignalIndexCheckCounts();

// Debug check of the stops behind closed, disrupted and unrouted rails: a pass whose inputs
// changed at a few rails runs again only the stops whose walks can meet those rails; with the
// check on, every such pass also runs the stops of every rail and counts the rails whose aspect
// or source differ. The counts run from the switching.
struct SignalStopsCheck {
    long reruns;      // passes that ran the stops again for the changed rails only
    long restarts;    // tries of those passes started over: a walk reached into another group
    long railsRerun;  // rails whose stops were run again, over all those passes
    long mismatches;  // rails found different from the full run, and passes whose rails behind
                      // the levers whose route changed differ from those found from every rail
    long leverRails;  // rails with a lever looked at for routes set or taken back
};
void SetSignalStopsCheck(bool on);
SignalStopsCheck SignalStopsCheckCounts();

// Debug check of the change notes a pass inside a quiet stretch trusts: such a pass reads again
// only the rail records, connections and route levers noted since the last pass, and the signal-set entries it
// read not at all once a pass of the stretch compared them; with the check on it also compares
// every record and entry with what the pass last read of it and counts those found changed
// without a note. The counts run from the switching.
struct SignalNotesCheck {
    long trusted;           // passes that read only the noted rails
    long railsFound;        // noted rail records found changed
    long connectionsFound;  // noted connection records found changed
    long railMisses;        // rail records changed without a note
    long connectionMisses;  // connection records changed without a note
    long tableMisses;       // passes that found a signal-set entry changed within the stretch
    long leverMisses;       // route levers whose set route changed without a note
    long leversLooked;      // route levers looked at for a route set or taken back, check aside
};
void SetSignalNotesCheck(bool on);
SignalNotesCheck SignalNotesCheckCounts();

// Debug check of the stops behind the trains and on the tracks opposing them under interlocking:
// a pass that finds the stops behind the track as the last pass left them, or ran them again only
// for the rails that changed, runs again only the stops of the trains whose head or tail moved,
// whose stops read a changed rail, and of those whose stops reach the same rails;
// with the check on, every such pass also runs the stops of every train and counts the rails
// whose aspect or source differ. The counts run from the switching.
struct SignalTrainStopsCheck {
    long reruns;       // passes that ran the stops of some trains only
    long restarts;     // tries of those passes started over: a stop reached a rail of a train left as it was
    long trainsRerun;  // trains whose stops were run, over all passes that ran any
    long mismatches;   // rails found different from the full run, and trains whose body, walked
                       // again, ends on another rail than the occupancy of the pass found
    long relinks;      // of the passes that ran some trains only, those after the stops behind the track ran again
    long coversLooked;  // trains whose opposing track was looked at for a move
    long relinkTrains;  // trains looked at for their tails and opposing tracks after links changed
    long inputsLooked;  // trains whose head, tail and twin rails were looked at, check aside
    long groupTrainsLooked;  // trains looked at for the groups whose stops run again, check aside
    long staleSetBack;  // trains whose entries of the last stale opposing tracks were set back
};
void SetSignalTrainStopsCheck(bool on);
SignalTrainStopsCheck SignalTrainStopsCheckCounts();

// Debug check of the bodies the occupancy keeps under interlocking: a new pass walks again only
// the bodies of the trains whose head left its rail or moved past a rail's end, or whose rails'
// links changed, and puts the occupants only where those bodies moved; with the check on, every
// such pass also walks every body and counts the trains whose tail and the rails whose occupant
// differ. The counts run from the switching.
struct SignalOccupancyCheck {
    long kept;          // passes that walked only the bodies that moved
    long bodiesWalked;  // bodies walked by new passes under interlocking, kept or not
    long mismatches;    // trains and rails found different from every body walked
};
void SetSignalOccupancyCheck(bool on);
SignalOccupancyCheck SignalOccupancyCheckCounts();

// DigitalAtcPass under SafetyDevice 2, else BlockSignalPass.
void UpdateSignals();
void BlockSignalPass();
void DigitalAtcPass();

// Occupants and claims of every train. A body that runs off the first rail of its line raises
// the simulation error (sim/sim_error.h) and ends the occupancy walk; returns 0 then, else 1.
int PropagateOccupancy();

// Aspect of the signal that governs entry into rail r, given the aspect A of the signal ahead.
int ComputeSignalAspect(int aspectAhead, int rail);
// Lowers the signals behind rail r from aspect A, source s; mode 0 plain, 1 restricted start.
void PropagateAspectsBack(int rail, int aspect, int source, int mode);

// 1 when an active rail disruption with its stop flag lies on the rail.
int RailStopDisruption(int rail);
// Walks back from k to the lever that governs it; when that lever has no set route, *stop = 1
// and *source = the lever's rail. Unchanged when the chain ends or a signal rail comes first.
void LeverStopCheck(int rail, int* stop, int* source);
// 1 when notice control (point mode 3) holds the signal at rail k (aspect 0 written); may hand
// the point over to request control instead.
int NoticeControlStop(int rail, int point);
// 1 when order or combined control (point modes 4, 5) holds the signal at rail k: no request of
// the point in state 2 or 3 is for that rail (aspect 0 written).
int OrderControlStop(int rail, int point);

// The consist length used for a train's body: the series lengths of all its units (metres).
int TrainBodyLength(int train);
