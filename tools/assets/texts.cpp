// Default text files: series information files with their tables, crew announcement texts and
// the name tables of the language switch. All CP932 (the sources are compiled to it), CR LF.
#include <cstdint>
#include <cstdio>
#include <string>

#include "assets.h"
#include "series_catalogue.h"

namespace assets {

namespace {

// Collects the lines of one file in memory. The calls that add text return the object itself, so
// that several lines can be chained in one statement.
class Text {
public:
    Text& Line(const std::string& s = "") {
        s_ += s;
        s_ += "\r\n";
        return *this;
    }
    // The value goes in as it is, without quoting, so it must not contain a line break: the rest
    // would become a line of its own.
    Text& Key(const char* key, const std::string& value) { return Line(std::string(key) + "=" + value); }
    Text& Key(const char* key, int value) { return Key(key, std::to_string(value)); }
    // The reference lasts only as long as the object. The functions below return a std::string by
    // value, which copies the bytes before their local Text goes away.
    const std::string& Bytes() const { return s_; }

private:
    std::string s_;
};

// Writes one series as two sections, figures first and descriptive texts after them. Keys with
// literal values are the same for every series; the others come from the catalogue entry.
std::string SeriesFile(const SeriesData& s) {
    const std::string stem = s.file;
    // AddTexts makes the same test before it writes the acceleration table. The two must change
    // together, or this file would name a table that was not written.
    const bool tables = s.characteristic != 0;
    const int anySupply = s.nonElectric;  // a railcar runs under any overhead supply too
    Text t;
    t.Line("[形式情報]");
    t.Key("形式名", s.name).Key("略記", s.shortName);
    t.Key("両数", s.cars).Key("編成長", s.length).Key("ドア総数", s.doors).Key("ドア幅", s.doorWidth);
    t.Key("定員", s.capacity).Key("最大乗車率", s.maxLoad).Key("最高速度", s.maxSpeed);
    t.Key("NONELEC", s.nonElectric).Key("DC600V", anySupply).Key("DC750V", anySupply);
    // Either flag sets the supply: dc1500 = 0 with nonElectric = 1 still gives DC1500V=1. DC600V,
    // DC750V and AC25000V use no field of their own and follow nonElectric alone.
    t.Key("DC1500V", s.dc1500 | anySupply).Key("AC20000V", s.ac20000 | anySupply).Key("AC25000V", anySupply);
    t.Key("軌間", s.gauge);
    t.Key("折返し時間最小値", 30).Key("折返し時間中間値", 60).Key("折返し時間最大値", 75);
    t.Key("併合時間最小値", 40).Key("併合時間中間値", 60).Key("併合時間最大値", 80);
    t.Key("分割時間最小値", 40).Key("分割時間中間値", 60).Key("分割時間最大値", 80);
    t.Key("加速度", s.accel).Key("常用ブレーキ１段", s.brake1).Key("常用ブレーキ２段", s.brake2);
    t.Key("常用ブレーキ３段", s.brake3).Key("ＡＴＣブレーキ", s.atcBrake).Key("非常ブレーキ", s.emergencyBrake);
    t.Key("走行特性", s.characteristic).Key("列車質量", s.mass).Key("モータ個数", s.motors);
    // Given as text because the int overload cannot carry a fraction; the digits reach the file
    // exactly as typed.
    t.Key("慣性係数", "0.09").Key("走行抵抗係数Ａ", "1.32").Key("走行抵抗係数Ｂ", "0.0164");
    t.Key("走行抵抗係数Ｃ", "0.028").Key("走行抵抗係数Ｄ", "0.0078").Key("曲線抵抗係数", "800");
    // Rolling in train_sound.cpp is made for the same 90 km/h, with a rail joint every second.
    t.Key("走行音速度", 90);
    // This name must match the path that AddTexts builds from the same file field. The curve table
    // is named by the catalogue instead, and AddTexts writes only standard.csv and express.csv for
    // it.
    t.Key("加速度テーブル", tables ? stem + ".csv" : "");
    t.Key("曲線制限テーブル", tables ? s.curveTable : "");
    t.Key("画像", stem + ".bmp").Key("画像16", stem + ".bmp");
    t.Key("ドア開", "open.wav").Key("ドア閉", "close.wav").Key("ＡＴＣ", "atc.wav").Key("ポイント", "point.wav");
    t.Key("走行音", "").Key("ＢＶＥ", "");
    t.Line();
    t.Line("[形式案内]");
    t.Key("用途", s.use).Key("客室", s.cabin).Key("制御方式", s.control).Key("コメント", s.comment);
    return t.Bytes();
}

// Tractive force per motor (N) in rows of 5 km/h, each row taken at its middle speed.
std::string AccelerationTable(const SeriesData& s) {
    Text t;
    // The bound is the upper end of its row, and the rows run up to 10 km/h past the top speed:
    // maxSpeed 100 gives 22 rows, from 5 to 110.
    for (int bound = 5; bound <= s.maxSpeed + 10; bound += 5) {
        // Speeds are in tenths of km/h so that the middle of a row stays a whole number: bound 5
        // gives 25, that is 2.5 km/h. The 64 bits are needed for the product below, as 8000 x 400
        // x 800 already outgrows an int.
        const int64_t mid10 = bound * 10 - 25, s1 = s.speed1 * 10, s2 = s.speed2 * 10;
        int64_t f = s.force;
        // The force is constant up to speed1, falls with 1/v up to speed2 and with 1/v squared
        // above it; the two formulas agree at speed2, so there is no jump. The highest range is
        // tested first because its speeds also pass the speed1 test. With force 6000, speed1 40
        // and speed2 80, row 50 gives 6000 x 400 / 475 = 5052, and row 100 gives 6000 x 400 x 800
        // / (975 x 975) = 2019.
        if (mid10 > s2) f = s.force * s1 * s2 / (mid10 * mid10);
        else if (mid10 > s1) f = s.force * s1 / mid10;
        t.Line(std::to_string(bound) + "," + std::to_string(f));
    }
    return t.Bytes();
}

struct CurvePoint {
    int radius, limit;
};

// Writes the rows in the order given and does not sort them, so the array itself must already run
// from the largest radius to the smallest.
std::string CurveTable(const CurvePoint* rows, int count) {
    Text t;
    for (int i = 0; i < count; ++i) t.Line(std::to_string(rows[i].radius) + "," + std::to_string(rows[i].limit));
    return t.Bytes();
}

// Radius bounds from the largest down, so that a curve takes the first row it reaches.
const CurvePoint kStandardCurves[] = {{1200, 120}, {800, 110}, {600, 100}, {500, 90}, {400, 85},
                                      {300, 75},   {250, 70},  {200, 60},  {160, 55}, {120, 45},
                                      {100, 40},   {80, 35},   {1, 25}};
// At each radius found in both tables the limit is 5 to 15 above the standard one. A curve of
// radius 450 misses the 500 row and takes the 400 row: 95 here, 85 in the standard table. The last
// row, radius 1, catches the tightest curves.
const CurvePoint kExpressCurves[] = {{1600, 150}, {1200, 135}, {800, 120}, {600, 110}, {500, 100},
                                     {400, 95},   {300, 85},   {250, 80},  {200, 70},  {160, 60},
                                     {120, 50},   {100, 45},   {80, 40},   {1, 30}};

// ---- crew announcements: 52 texts in the order of the board window's table ----

const char* const kStationKeys[12] = {
    "主要駅・車掌乗務・定時", "主要駅・ワンマン・定時", "主要駅・車掌乗務・遅延", "主要駅・ワンマン・遅延",
    "有人駅・車掌乗務・定時", "有人駅・ワンマン・定時", "有人駅・車掌乗務・遅延", "有人駅・ワンマン・遅延",
    "無人駅・車掌乗務・定時", "無人駅・ワンマン・定時", "無人駅・車掌乗務・遅延", "無人駅・ワンマン・遅延"};
// The order works like two bits: 1 for one-man running, 2 for a late train. In kStationKeys the
// kind of station adds 0, 4 or 8, so entry 6 = 4 + 2 is a staffed station, with conductor, late.
const char* const kBetweenKeys[4] = {"車掌乗務・定時", "ワンマン・定時", "車掌乗務・遅延", "ワンマン・遅延"};

// One section as a slice of a text array: texts first to first + count - 1 belong to keys[0] to
// keys[count - 1]. The keys array must therefore hold at least count entries.
struct CrewSection {
    const char* name;
    int first, count;
    const char* const* keys;
};

const char* const kAtcKeys[] = {"ＡＴＣ"};
const char* const kOrderKeys[] = {"当駅発車", "延発", "早発"};
const char* const kDepartKeys[] = {"余裕", "間際"};
const char* const kStateKeys[] = {"発車音", "ドア閉", "信号待", "進路待", "抑止中", "通知待"};

// The slices join without gap or overlap: each first is the previous first plus its count, and the
// last ends at 46 + 6 = 52. A text added in the middle shifts every later first and changes the 52
// in both text arrays and in CrewFile. Three sections share kStationKeys, so a key changed there
// changes in all three.
const CrewSection kCrewSections[] = {
    {"走行中・到着", 0, 12, kStationKeys},  {"走行中・発車", 12, 12, kStationKeys},
    {"走行中・駅間", 24, 4, kBetweenKeys},  {"走行中・状態", 28, 1, kAtcKeys},
    {"停車中・到着", 29, 12, kStationKeys}, {"停車中・一時指令", 41, 3, kOrderKeys},
    {"停車中・発車", 44, 2, kDepartKeys},   {"停車中・状態", 46, 6, kStateKeys},
};

// Position alone ties a text to its section and key. Text 38 is 29 + 9: standing, arrived, at an
// unstaffed station with one-man running on time, hence the rear door. One string too few still
// compiles and leaves a null pointer at the end, and a lost comma joins two neighbours, so count
// the strings after an edit.
const char* const kCrewJapanese[52] = {
    // 走行中・到着
    "まもなく<次駅>、<次駅>です。お出口付近のお客様は、お忘れ物のないようご注意ください。",
    "まもなく<次駅>です。お降りの方は、お忘れ物のないようにご準備ください。",
    "まもなく<次駅>です。列車が約<遅延分>分遅れましたことをお詫びいたします。お乗り換えは駅の案内にしたがってください。",
    "まもなく<次駅>です。約<遅延分>分遅れての到着となりました。ご迷惑をおかけいたしました。",
    "まもなく<次駅>です。お降りのお客様はお支度ください。",
    "次は<次駅>です。お降りの方は、お忘れ物のないようご注意ください。",
    "まもなく<次駅>です。ただいま約<遅延分>分遅れて運転しております。",
    "次は<次駅>です。約<遅延分>分遅れております。ご了承ください。",
    "まもなく<次駅>です。<次駅>は無人駅です。きっぷは車掌にお渡しください。",
    "次は<次駅>です。お降りの方は前のドアからお降りください。運賃は運賃箱にお入れください。",
    "まもなく<次駅>です。約<遅延分>分遅れております。<次駅>は無人駅です。きっぷは車掌にお渡しください。",
    "次は<次駅>です。約<遅延分>分遅れております。お降りの方は前のドアから、運賃は運賃箱にお入れください。",
    // 走行中・発車
    "本日もヴェルモラ鉄道をご利用いただきましてありがとうございます。この電車は<種別><行先>行きです。次は<次駅>に停まります。",
    "ご乗車ありがとうございます。この電車は<種別><行先>行き、ワンマンカーです。次は<次駅>です。",
    "<前駅>を約<遅延分>分遅れて発車いたしました。お急ぎのところご迷惑をおかけいたします。次は<次駅>です。",
    "<前駅>を約<遅延分>分遅れて発車しました。この電車は<種別><行先>行きです。次は<次駅>です。",
    "ご乗車ありがとうございます。<種別><行先>行きです。次は<次駅>です。",
    "<種別><行先>行き、ワンマンカーです。次は<次駅>です。",
    "ただいま約<遅延分>分遅れて運転しております。<種別><行先>行きです。次は<次駅>です。",
    "約<遅延分>分遅れて運転しております。次は<次駅>です。",
    "<種別><行先>行きです。次は<次駅>です。",
    "ワンマンカーです。整理券をお取りください。次は<次駅>です。",
    "約<遅延分>分遅れて運転しております。次は<次駅>です。",
    "整理券をお取りください。約<遅延分>分遅れております。次は<次駅>です。",
    // 走行中・駅間
    "この電車は<種別><行先>行きです。次は<次駅>に停まります。",
    "この電車は<種別><行先>行き、ワンマンカーです。次は<次駅>です。",
    "この電車は<種別><行先>行きです。ただいま約<遅延分>分遅れて運転しております。次は<次駅>です。",
    "約<遅延分>分遅れて運転しております。次は<次駅>です。",
    // 走行中・状態
    "ただいま停止信号のため停車しております。まもなく発車いたしますので、しばらくお待ちください。",
    // 停車中・到着
    "<現駅>、<現駅>です。この電車は<種別><行先>行きです。<発車時>時<発車分>分に発車いたします。",
    "<現駅>です。この電車は<種別><行先>行きです。発車は<発車時>時<発車分>分です。",
    "<現駅>です。列車が遅れましてご迷惑をおかけいたしました。この電車は<種別><行先>行きです。",
    "<現駅>です。約<遅延分>分遅れての到着となりました。この電車は<種別><行先>行きです。",
    "<現駅>です。<種別><行先>行きです。",
    "<現駅>です。<種別><行先>行き、ワンマンカーです。",
    "<現駅>です。約<遅延分>分遅れております。<種別><行先>行きです。",
    "<現駅>です。約<遅延分>分遅れております。",
    "<現駅>です。<種別><行先>行きです。",
    "<現駅>です。ご乗車の方は後ろのドアからお乗りください。",
    "<現駅>です。約<遅延分>分遅れております。",
    "<現駅>です。約<遅延分>分遅れております。ご乗車の方は後ろのドアからお乗りください。",
    // 停車中・一時指令
    "運転指令の指示により、この電車は当駅を発車いたします。",
    "運転指令の指示により、この電車は約<延発分>分遅れて発車いたします。しばらくお待ちください。",
    "運転指令の指示により、この電車は約<早発分>分早く発車いたします。ご注意ください。",
    // 停車中・発車
    "この電車は<種別><行先>行きです。発車まで、しばらくお待ちください。",
    "まもなく発車いたします。駆け込み乗車はおやめください。",
    // 停車中・状態
    "<種別><行先>行き、まもなく発車いたします。",
    "ドアが閉まります。ご注意ください。",
    "ただいま信号待ちのため停車しております。しばらくお待ちください。",
    "ただいま進路の開通を待っております。しばらくお待ちください。",
    "ただいま運転指令の指示により発車を見合わせております。運転再開まで、しばらくお待ちください。",
    "ただいま運転指令からの連絡を待っております。しばらくお待ちください。",
};

// Must keep the same 52 positions as the Japanese texts. The tags in angle brackets keep their
// Japanese spelling, so that both files use the same ones, and the section names and keys stay
// Japanese too because CrewFile takes them from the shared tables.
const char* const kCrewEnglish[52] = {
    // running, arriving
    "We will soon arrive at <次駅>. Please take all your belongings with you.",
    "Next stop: <次駅>. Please get ready to leave the train.",
    "We will soon arrive at <次駅>. We apologise for the delay of about <遅延分> minutes.",
    "Next stop: <次駅>. We are about <遅延分> minutes late. We apologise for the delay.",
    "We will soon arrive at <次駅>.",
    "Next stop: <次駅>. Please take all your belongings with you.",
    "We will soon arrive at <次駅>. This train is running about <遅延分> minutes late.",
    "Next stop: <次駅>. We are about <遅延分> minutes late.",
    "We will soon arrive at <次駅>. <次駅> is unstaffed: please hand your ticket to the conductor.",
    "Next stop: <次駅>. Please leave by the front door and put your fare in the fare box.",
    "We will soon arrive at <次駅>, about <遅延分> minutes late. Please hand your ticket to the conductor.",
    "Next stop: <次駅>, about <遅延分> minutes late. Please leave by the front door and pay your fare.",
    // running, departed
    "Thank you for travelling with Velmora Railway. This is the <種別> for <行先>. Next stop: <次駅>.",
    "Thank you for riding with us. This is a one-man <種別> for <行先>. Next stop: <次駅>.",
    "We left <前駅> about <遅延分> minutes late. We apologise for the delay. Next stop: <次駅>.",
    "We left <前駅> about <遅延分> minutes late. This is the <種別> for <行先>. Next stop: <次駅>.",
    "This is the <種別> for <行先>. Next stop: <次駅>.",
    "This is a one-man <種別> for <行先>. Next stop: <次駅>.",
    "This train is running about <遅延分> minutes late. This is the <種別> for <行先>. Next stop: <次駅>.",
    "This train is running about <遅延分> minutes late. Next stop: <次駅>.",
    "This is the <種別> for <行先>. Next stop: <次駅>.",
    "This is a one-man train. Please take a numbered ticket. Next stop: <次駅>.",
    "This train is running about <遅延分> minutes late. Next stop: <次駅>.",
    "Please take a numbered ticket. We are about <遅延分> minutes late. Next stop: <次駅>.",
    // running, between stations
    "This is the <種別> for <行先>. Next stop: <次駅>.",
    "This is a one-man <種別> for <行先>. Next stop: <次駅>.",
    "This is the <種別> for <行先>, running about <遅延分> minutes late. Next stop: <次駅>.",
    "This train is running about <遅延分> minutes late. Next stop: <次駅>.",
    // running, state
    "We have stopped at a red signal. We will move on shortly. Thank you for your patience.",
    // standing, arrived
    "<現駅>. This is the <種別> for <行先>. It departs at <発車時>:<発車分> by the timetable.",
    "<現駅>. This is the <種別> for <行先>.",
    "<現駅>. We apologise for the late arrival. This is the <種別> for <行先>.",
    "<現駅>. We arrived about <遅延分> minutes late. This is the <種別> for <行先>.",
    "<現駅>. This is the <種別> for <行先>.",
    "<現駅>. This is a one-man <種別> for <行先>.",
    "<現駅>. We are about <遅延分> minutes late. This is the <種別> for <行先>.",
    "<現駅>. We are about <遅延分> minutes late.",
    "<現駅>. This is the <種別> for <行先>.",
    "<現駅>. Please board by the rear door.",
    "<現駅>. We are about <遅延分> minutes late.",
    "<現駅>. We are about <遅延分> minutes late. Please board by the rear door.",
    // standing, order
    "On instruction from the control centre, this train will depart now.",
    "On instruction from the control centre, this train will depart about <延発分> minutes late.",
    "On instruction from the control centre, this train will depart about <早発分> minutes early.",
    // standing, departing
    "This is the <種別> for <行先>. Please wait a moment until departure.",
    "This train is about to depart. Please do not rush onto the train.",
    // standing, state
    "The <種別> for <行先> is about to depart.",
    "The doors are closing. Please stand clear.",
    "We are waiting for a signal. Thank you for your patience.",
    "We are waiting for our route to be set. Thank you for your patience.",
    "On instruction from the control centre, this train is held here. Thank you for your patience.",
    "We are waiting for a message from the control centre. Thank you for your patience.",
};

// Taking the array by reference with its size makes the compiler refuse an array of any other
// length; a plain pointer would accept it.
std::string CrewFile(const char* const (&texts)[52]) {
    Text t;
    for (const CrewSection& s : kCrewSections) {
        t.Line(std::string("[") + s.name + "]");
        // In the section that starts at 41, k = 1 pairs the key 延発 with text 42, the order to
        // depart late.
        for (int k = 0; k < s.count; ++k) t.Key(s.keys[k], texts[s.first + k]);
        t.Line();
    }
    return t.Bytes();
}

// ---- name tables of the language switch: Japanese key, then the replacement fields ----

std::string Csv(std::initializer_list<std::initializer_list<const char*>> rows) {
    // Fields are joined without quotes or escapes, so none may contain a comma or a line break.
    // The second byte of a CP932 character is 0x40 or higher, above the comma, so Japanese text
    // cannot split a field. Row lengths are not compared; each table below keeps its own number of
    // columns.
    Text t;
    for (const auto& row : rows) {
        std::string line;
        // A flag rather than a test for an empty line, so that an empty first field still gets its
        // comma.
        bool first = true;
        for (const char* field : row) {
            if (!first) line += ',';
            line += field;
            first = false;
        }
        t.Line(line);
    }
    return t.Bytes();
}

}  // namespace

void AddTexts(std::vector<File>& out) {
    int count = 0;
    const SeriesData* series = SeriesCatalogue(&count);
    for (int i = 0; i < count; ++i) {
        const SeriesData& s = series[i];
        // The file field is the stem of the .ini, the .csv and the .bmp names alike, so it has to
        // be unique in the catalogue: two equal stems would add two files with one path.
        out.push_back({std::string("series_data/") + s.file + ".ini", SeriesFile(s)});
        if (s.characteristic)
            out.push_back({std::string("table/acceleration/") + s.file + ".csv", AccelerationTable(s)});
    }
    // The row count is worked out here because sizeof sees the whole array only at this point;
    // inside CurveTable it is just a pointer.
    out.push_back({"table/curve_limit/standard.csv",
                   CurveTable(kStandardCurves, static_cast<int>(sizeof kStandardCurves / sizeof kStandardCurves[0]))});
    out.push_back({"table/curve_limit/express.csv",
                   CurveTable(kExpressCurves, static_cast<int>(sizeof kExpressCurves / sizeof kExpressCurves[0]))});

    out.push_back({"crew_msg/standard.kqc", CrewFile(kCrewJapanese)});
    out.push_back({"crew_msg/english.kqc", CrewFile(kCrewEnglish)});

    out.push_back({"signal_bmp.csv", Csv({{"停止", "Stop"},
                                          {"警戒", "Restricted"},
                                          {"注意", "Caution"},
                                          {"減速", "Reduce"},
                                          {"進行", "Proceed"}})});
    // Key, short form and long form. The digits in the keys are full width, those in the
    // replacements plain ASCII.
    out.push_back({"signal_set.csv", Csv({{"５現示信号機", "5 Aspect", "5-Aspect Signal"},
                                          {"４現示信号機", "4 Aspect", "4-Aspect Signal"},
                                          {"３現示信号機", "3 Aspect", "3-Aspect Signal"},
                                          {"２現示信号機", "2 Aspect", "2-Aspect Signal"}})});
    // Key, letter, short name of at most ten characters, and full name. 普通 and 各駅停車 both become L
    // and Local, so a replacement does not always lead back to a single key.
    out.push_back({"d_type.csv", Csv({{"普通", "L", "Local", "Local"},
                                      {"各駅停車", "L", "Local", "Local"},
                                      {"快速", "R", "Rapid", "Rapid"},
                                      {"通勤快速", "C", "Com.Rapid", "Commuter Rapid"},
                                      {"準急", "S", "Semi Exp.", "Semi Express"},
                                      {"急行", "E", "Express", "Express"},
                                      {"快速急行", "Q", "Rapid Exp.", "Rapid Express"},
                                      {"特急", "X", "Ltd. Exp.", "Limited Express"},
                                      {"回送", "O", "Not in Svc", "Not in Service"},
                                      {"試運転", "T", "Test Run", "Test Run"},
                                      {"臨時", "P", "Special", "Special"}})});
    // Rail names are a station name and a track part; the long part starts with a blank so
    // that it reads as a word of its own after the station's name.
    out.push_back({"rail_suffix.csv", Csv({{"", "", ""},
                                           {"下本", "Dn", " Down Main"},
                                           {"上本", "Up", " Up Main"},
                                           {"下副", "DnS", " Down Loop"},
                                           {"上副", "UpS", " Up Loop"},
                                           {"下中", "DnM", " Down Middle"},
                                           {"上中", "UpM", " Up Middle"},
                                           {"本線", "M", " Main"},
                                           {"中線", "Mid", " Middle"},
                                           {"電留", "Stb", " Stabling"},
                                           {"引上", "Hd", " Headshunt"},
                                           {"１番線", "1", " Track 1"},
                                           {"２番線", "2", " Track 2"},
                                           {"３番線", "3", " Track 3"},
                                           {"４番線", "4", " Track 4"},
                                           {"５番線", "5", " Track 5"},
                                           {"６番線", "6", " Track 6"},
                                           {"７番線", "7", " Track 7"},
                                           {"８番線", "8", " Track 8"}})});
}

// Hands one list through all the makers. AddTrainSound and AddTexts append to it, so their files
// stand in the order of the calls. Nothing here looks for two files with the same path.
std::vector<File> BuildAll() {
    std::vector<File> out;
    AddPictures(out);
    AddSounds(out);
    AddTrainSound(out);
    AddTexts(out);
    return out;
}

}  // namespace assets
