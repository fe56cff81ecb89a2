// The state of a train (TrainState, Train.state) with the time it began or will end
// (Train.stateTime), the side effects of entering a state, and the dispatcher's orders.
#pragma once

// Train.state: 0..13 standing, 14..18 moving.
enum TrainState : int {
    kStateBoarding = 0,       // 乗降中 (集札中 at an unmanned station)
    kStateCoupleWait = 1,     // 併合待
    kStateCoupling = 2,       // 併合中
    kStateSplitting = 3,      // 分割中
    kStateTurning = 4,        // 方転中
    kStateReady = 5,          // 発車待
    kStateSignalWait = 6,     // 信号待
    kStateRouteWait = 7,      // 進路待
    kStateWrongElectric = 8,  // 電化違
    kStateSuspended = 9,      // 抑止中
    kStateNoticeWait = 10,    // 通知待
    kStateBell = 11,          // 発車音
    kStateDoorsClosing = 12,  // ドア閉
    kStateUnused = 13,
    kStateAccelerating = 14,  // 加速中, also the state entered at departure
    kStateRunning = 15,       // 走行中
    kStateBraking = 16,       // 減速中
    kStateSafetyBrake = 17,   // ＡＴＳ / ＡＴＣ
    kStateEmergency = 18,     // 非常止
};
constexpr int kFirstMovingState = kStateAccelerating;

inline bool IsMovingState(int s) { return s >= kFirstMovingState; }

// Train.order.
enum DispatchOrder : int {
    kOrderNormal = 1,   // 運用中
    kOrderSuspend = 2,  // 抑止中; with Train.suspendTarget: suspend on reaching that place
    kOrderNotice = 3,   // 通知中
};

// Train.departureOrder.
enum DepartureOrder : int {
    kDepartByTimetable = 0,
    kDepartNow = 1,
    kDepartWithOffset = 2,  // late (> 0) or early (<= 0) by Train.departureOffset seconds
};

// Enters state s with its side effects: the time drawn for a timed state, the passenger route
// search at the start of boarding and of the bell, the sounds of the followed train. Nothing
// when the train already is in s, for s 6 while it runs under guidance, for 13 and for 15..18
// (the speed control writes those itself).
void SetTrainState(int train, int state);
