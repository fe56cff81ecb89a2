// The series this project ships: their looks (for the photo and icon) and their data (for the
// series information file and its tables).
#pragma once
#include "canvas.h"

namespace assets {

enum class Front { Flat, Slanted };

struct SeriesLook {
    Rgb body, stripe, window, roof;
    Front front;
    bool electric;     // pantograph and overhead wire
    int doorsPerCar;   // doors on the visible side of one car
    bool windowBand;   // a band of the stripe colour behind the windows
};

struct SeriesData {
    const char* file;        // stem of every file of the series ("VM1000")
    const char* shortName;   // 略記
    const char* name;        // 形式名
    const char* use;         // 用途
    const char* cabin;       // 客室
    const char* control;     // 制御方式
    const char* comment;     // コメント
    int cars, length, doors, doorWidth, capacity, maxLoad, maxSpeed;
    int dc1500, ac20000, nonElectric;
    int gauge;
    int accel, brake1, brake2, brake3, atcBrake, emergencyBrake;  // km/h/s x 100
    int characteristic, mass, motors;
    // Acceleration table: tractive force per motor (N) held to speed1, falling as 1 / v to
    // speed2 and as 1 / v^2 above; rows every 5 km/h up to maxSpeed + 10.
    int force, speed1, speed2;
    const char* curveTable;  // file name in table/curve_limit, "" for none
    SeriesLook look;
};

const SeriesData* SeriesCatalogue(int* count);

}  // namespace assets
