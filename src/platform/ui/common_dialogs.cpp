// Standard dialogs on Qt's own (non-native) dialogs, so that they behave alike everywhere.
#include "platform/ui/common_dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/gdi.h"
#include "platform/ui/ui_private.h"

namespace plat {

namespace {

// Runs the file, folder, colour and font choosers as Qt dialogs modal to their owner and hands the
// choice back in the program's own types. Each chooser has one process-wide responder slot, held
// in a function-local static; when it is filled, its answer is used and no dialog is built.
// Otherwise the dialog is filled from the caller's values and run by RunOwnerModal, and the choice
// is written back only after it was accepted. Chosen files and folders must also pass PathFromQ; a
// name it cannot convert brings up a message and counts as a cancel.
std::function<int(FileDialog&)>& FileResponder() {
    static std::function<int(FileDialog&)> r;
    return r;
}
std::function<bool(const std::string&, std::string*)>& FolderResponder() {
    static std::function<bool(const std::string&, std::string*)> r;
    return r;
}
std::function<bool(COLORREF*)>& ColorResponder() {
    static std::function<bool(COLORREF*)> r;
    return r;
}
std::function<bool(FontChoice*)>& FontResponder() {
    static std::function<bool(FontChoice*)> r;
    return r;
}

QWidget* OwnerWidget(Window* owner) { return TopWidgetOf(OwnerOrMain(owner)); }

// "desc|*.a;*.b|desc2|*.c||" -> Qt name filters "desc (*.a *.b)".
QStringList NameFilters(const std::string& filter) {
    // "Sound(*.wav)|*.wav|All|*.*||" splits into six parts and gives "Sound(*.wav)" and "All
    // (*.*)"; the empty pair made by the closing bars ends the loop. The list keeps the order of
    // the pairs, which FilterExtension and the filter index in DoModal count on.
    QStringList parts = ToQ(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i], patterns = parts[i + 1];
        if (desc.isEmpty() && patterns.isEmpty()) break;
        patterns.replace(';', ' ');
        QString tail = "(" + patterns + ")";
        // A description that already ends with its patterns in parentheses is taken as it is, so
        // they are not shown twice.
        if (desc.endsWith(tail))
            out << desc;
        else
            out << desc + " " + tail;
    }
    return out;
}

// The extension a save dialog adds for the index-th filter (0-based): that of its one pattern
// "*.ext"; empty for several patterns or a wildcard one, which leave the given default.
QString FilterExtension(const std::string& filter, int index) {
    // The pattern of filter n is part 2n+1: in "A|*.a|B|*.b||" index 1 reads part 3, "*.b", and
    // gives "b". An index outside the filter text gives an empty result.
    QStringList parts = ToQ(filter).split('|');
    if (index < 0 || 2 * index + 1 >= parts.size()) return QString();
    const QString pattern = parts[2 * index + 1].trimmed();
    if (!pattern.startsWith("*.") || pattern.contains(';') || pattern.contains(' ')) return QString();
    const QString ext = pattern.mid(2);
    // "*.*" and patterns with a second dot such as "*.tar.gz" are turned down here, so the caller
    // falls back on its default.
    if (ext.isEmpty() || ext.contains('*') || ext.contains('?') || ext.contains('.')) return QString();
    return ext;
}

void RefuseName() { ShowMessageBoxQt(nullptr, RefusedNameText(), "", MB_OK | MB_ICONEXCLAMATION); }

// The existing file a save under path would write over although the dialog saw no file of that
// name: one whose name differs in case only, which the program's files are found by. Empty when
// there is none (or path itself exists, which the dialog has asked about).
std::string FileSavedOverInstead(const std::string& path) {
    // With "data.txt" on a disk that tells case apart, a save as "Data.txt" finds no file under
    // the plain name, ResolveExisting leads to "data.txt", and that name is returned as a program
    // path. A path that cannot be converted either way also gives an empty result, so DoModal asks
    // nothing.
    std::string plain, os, existing;
    if (!ToOsPath(path, &plain) || QFileInfo::exists(QString::fromStdString(plain))) return {};
    if (!ResolveExisting(path, &os) || os == plain || !FromOsPath(os, &existing)) return {};
    return existing;
}

}  // namespace

// ---- files ----

FileDialog::FileDialog(bool open, const std::string& defaultExtension, const std::string& fileName,
                       unsigned flags, const std::string& filter, Window* owner)
    : open_(open), defExt_(defaultExtension), fileName_(fileName), filter_(filter), flags_(flags), owner_(owner) {}

// The slot is shared by every FileDialog, so a responder stays in force for later dialogs until it
// is replaced or cleared.
void FileDialog::SetTestResponder(std::function<int(FileDialog&)> responder) { FileResponder() = std::move(responder); }

// Meant to be called from inside the responder: DoModal clears path_ before it asks and again when
// the answer is not IDOK, so a path set earlier does not last.
void FileDialog::SetResult(const std::string& path, int filterIndex) {
    path_ = path;
    filterIndex_ = filterIndex;
}

std::string FileDialog::GetFileName() const { return PathName(path_); }
std::string FileDialog::GetFileTitle() const { return PathStem(path_); }

std::string FileDialog::GetFileExt() const {
    std::string e = PathExtension(path_);
    // The dot is cut off only when there is an extension, as substr(1) on an empty string throws.
    return e.empty() ? e : e.substr(1);
}

std::string FileDialog::GetFolderPath() const {
    std::string f = PathFolder(path_);
    StripTrailingBackslash(f);
    return f;
}

// Dialog and responder share the end of this method: on IDOK the working folder may change, on any
// other result path_ is emptied. filterIndex_ is not reset, so after a cancel it still holds its
// earlier value.
int FileDialog::DoModal() {
    EnsureApplication();
    path_.clear();
    int result;
    if (FileResponder()) {
        result = FileResponder()(*this);
    } else {
        QString folder, name = ToQ(fileName_);
        std::string givenFolder = PathFolder(fileName_);
        if (!givenFolder.empty()) {
            folder = PathToQ(givenFolder, true);
            name = ToQ(PathName(fileName_));
        }
        // SetInitialFolder wins over a folder inside the given file name, and the working folder
        // serves when neither gives one. With file name "a\x.wav" and initial folder "b", the
        // dialog opens in b with x.wav filled in.
        if (!initialFolder_.empty()) folder = PathToQ(initialFolder_, true);
        if (folder.isEmpty()) folder = QDir::currentPath();
        OwnedModal<QFileDialog> dlg(OwnerWidget(owner_), ToQ(title_), folder);
        dlg->setOption(QFileDialog::DontUseNativeDialog, true);
        dlg->setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // Only an open dialog with OFN_FILEMUSTEXIST insists on an existing file; otherwise a new
        // name may be typed.
        dlg->setFileMode(open_ && (flags_ & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // Qt asks before overwriting unless told not to, so the question has to be switched off
        // when the flag is missing.
        if (!open_ && !(flags_ & OFN_OVERWRITEPROMPT)) dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
        QStringList filters = NameFilters(filter_);
        if (!filters.isEmpty()) dlg->setNameFilters(filters);
        if (!defExt_.empty()) {
            dlg->setDefaultSuffix(ToQ(defExt_));
            // A name typed without an extension takes that of the type chosen in the dialog, as on
            // the original platform: the given default stands for the first type and for "*.*".
            QFileDialog* d = dlg.get();
            const std::string filter = filter_;
            const QString given = ToQ(defExt_);
            // The dialog is the connection's context object, so the connection ends with it, and
            // the texts are captured as copies.
            QObject::connect(d, &QFileDialog::filterSelected, d, [d, filter, given, filters](const QString& chosen) {
                const int index = static_cast<int>(filters.indexOf(chosen));
                // For "Sound|*.wav|Text|*.txt|All|*.*||" with default "wav", choosing Text sets
                // "txt", while All has no single extension and goes back to "wav". Index 0 and a
                // filter not found (-1) also take the default.
                const QString ext = index > 0 ? FilterExtension(filter, index) : QString();
                d->setDefaultSuffix(ext.isEmpty() ? given : ext);
            });
        }
        if (!name.isEmpty()) dlg->selectFile(name);
        // Set before the loop so that each break without a usable choice leaves a cancel.
        result = IDCANCEL;
        // A No to the question about the file the save lands on goes back to the dialog.
        for (;;) {
            // Going round again runs the same dialog object, not a new one. Acceptance without a
            // selected file is handled as a cancel.
            if (RunOwnerModal(dlg.get(), OwnerWidget(owner_)) != QDialog::Accepted || dlg->selectedFiles().isEmpty())
                break;
            std::string chosen;
            if (!PathFromQ(dlg->selectedFiles().first(), &chosen)) {
                RefuseName();
                break;
            }
            if (!open_ && (flags_ & OFN_OVERWRITEPROMPT)) {
                // The save would write over that file: asked as for the name itself, and then
                // the file is named as it is.
                const std::string existing = FileSavedOverInstead(chosen);
                if (!existing.empty()) {
                    const std::string question = GetThreadLanguage() == LANG_ID_ENGLISH
                                                     ? PathName(existing) + " already exists.\nDo you want to replace it?"
                                                     : PathName(existing) + " は既に存在します。\n上書きしますか?";
                    // Any answer but Yes, not just No, returns to the dialog.
                    if (ShowMessageBoxQt(owner_, question.c_str(), FromQ(dlg->windowTitle()).c_str(),
                                         MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                        continue;
                    chosen = existing;
                }
            }
            path_ = chosen;
            // The index handed out is 1-based: the second filter has position 1 and gives 2. A
            // filter that is not found gives -1 + 1 = 0, which the next line raises to 1.
            filterIndex_ = static_cast<int>(filters.indexOf(dlg->selectedNameFilter())) + 1;
            if (filterIndex_ < 1) filterIndex_ = 1;
            result = IDOK;
            break;
        }
    }
    // This holds for a responder's IDOK as well, so tests that must keep their working folder need
    // OFN_NOCHANGEDIR. The folder belongs to the whole process, and relative paths used later
    // resolve against it.
    if (result == IDOK && !path_.empty() && !(flags_ & OFN_NOCHANGEDIR)) {
        QString dir = PathToQ(GetFolderPath(), true);
        if (!dir.isEmpty()) QDir::setCurrent(dir);
    }
    // Also drops a path that a responder set before it answered with a cancel.
    if (result != IDOK) path_.clear();
    return result;
}

// ---- folders ----

void SetFolderDialogResponder(std::function<bool(const std::string&, std::string*)> responder) {
    FolderResponder() = std::move(responder);
}

// folder may be null: the dialog then starts in the home folder, and OK returns true with the
// choice not stored. A responder's answer is passed on as it is, without the trailing '\' being
// stripped.
bool BrowseForFolder(Window* owner, const std::string& title, std::string* folder) {
    EnsureApplication();
    if (FolderResponder()) return FolderResponder()(title, folder);
    QString start = folder && !folder->empty() ? PathToQ(*folder, true) : QDir::homePath();
    OwnedModal<QFileDialog> dlg(OwnerWidget(owner), ToQ(title), start);
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setFileMode(QFileDialog::Directory);
    dlg->setOption(QFileDialog::ShowDirsOnly, true);
    if (RunOwnerModal(dlg.get(), OwnerWidget(owner)) != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return false;
    std::string chosen;
    if (!PathFromQ(dlg->selectedFiles().first(), &chosen)) {
        RefuseName();
        return false;
    }
    StripTrailingBackslash(chosen);
    if (folder) *folder = chosen;
    return true;
}

// ---- colours ----

void SetColorDialogResponder(std::function<bool(COLORREF*)> responder) { ColorResponder() = std::move(responder); }

// With a null colour the dialog starts at white and OK still returns true. A responder is handed
// the pointer as given, null included.
bool ChooseColor(Window* owner, COLORREF* colour) {
    EnsureApplication();
    if (ColorResponder()) return ColorResponder()(colour);
    OwnedModal<QColorDialog> dlg(colour ? ToQColor(*colour) : QColor(Qt::white), OwnerWidget(owner));
    dlg->setOption(QColorDialog::DontUseNativeDialog, true);
    if (RunOwnerModal(dlg.get(), OwnerWidget(owner)) != QDialog::Accepted) return false;
    if (colour) *colour = FromQColor(dlg->selectedColor());
    return true;
}

// ---- fonts ----

void SetFontDialogResponder(std::function<bool(FontChoice*)> responder) { FontResponder() = std::move(responder); }

namespace {

// Fixed-pitch families, Japanese ones included (their fonts say "dual" spacing, which Qt does not
// count as fixed).
QStringList FixedFamilies() {
    // The fixed-width Japanese faces, by the name the face mapping uses and the name the font
    // list gives them under a Japanese locale; Qt does not report them as fixed pitch.
    static const char* const kJapaneseFixed[][2] = {{"IPAGothic", u8"IPAゴシック"}, {"IPAMincho", u8"IPA明朝"}};
    QStringList out;
    for (const QString& f : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(f)) continue;
        QString name;
        // Both spellings of a face are brought to the first one, the name ChooseFont looks up, so
        // a system that lists both still shows a single entry.
        for (const auto& names : kJapaneseFixed)
            if (f == names[0] || f == QString::fromUtf8(names[1])) name = names[0];
        if (name.isEmpty() && QFontDatabase::isFixedPitch(f)) name = f;
        if (!name.isEmpty() && !out.contains(name)) out << name;
    }
    return out;
}

}  // namespace

// The font fills the controls and is written only after OK, field by field; underline and
// strikeOut are neither shown nor changed. family, the mapped face name, is kept until the end to
// tell whether another face was chosen.
bool ChooseFont(Window* owner, FontChoice* font) {
    EnsureApplication();
    if (!font) return false;
    if (FontResponder()) return FontResponder()(font);
    bool english = GetThreadLanguage() == LANG_ID_ENGLISH;
    QString family = QString::fromUtf8(MapFaceName(font->faceName, true).c_str());
    OwnedModal<QDialog> dlg(OwnerWidget(owner));
    dlg->setObjectName("fontdialog");
    dlg->setWindowTitle(english ? "Font" : QString::fromUtf8(u8"フォント"));
    auto* grid = new QGridLayout(dlg.get());
    auto* families = new QComboBox(dlg.get());
    families->setObjectName("family");
    families->addItems(FixedFamilies());
    // The search ignores case. When the mapped family is not in the list the first entry is
    // selected, and OK then stores that entry as the face name even if the user touched nothing.
    int at = families->findText(family, Qt::MatchFixedString);
    families->setCurrentIndex(at >= 0 ? at : 0);
    auto* size = new QComboBox(dlg.get());
    size->setObjectName("size");
    size->setEditable(true);
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) size->addItem(QString::number(s));
    // The field is editable, so sizes outside the list can be shown: 95 tenths appear as "9.5".
    size->setEditText(QString::number(font->pointSizeTenths / 10.0));
    auto* bold = new QCheckBox(english ? "&Bold" : QString::fromUtf8(u8"太字(&B)"), dlg.get());
    bold->setObjectName("bold");
    // The weight is reduced to a tick: 600 and above count as bold, and OK writes back FW_BOLD or
    // FW_NORMAL, so a weight of 500 does not survive.
    bold->setChecked(font->weight >= 600);
    auto* italic = new QCheckBox(english ? "&Italic" : QString::fromUtf8(u8"斜体(&I)"), dlg.get());
    italic->setObjectName("italic");
    italic->setChecked(font->italic);
    auto* sample = new QLabel(QString::fromUtf8(u8"AaBbＡａあア亜"), dlg.get());
    sample->setMinimumSize(220, 50);
    sample->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The controls are captured by reference, which holds because the dialog runs inside this
    // function.
    auto update = [&]() {
        QFont f(families->currentText());
        // An empty or half-typed size reads as 0, and Qt accepts only point sizes above zero,
        // hence the lower bound of 1.
        f.setPointSizeF(std::max(size->currentText().toDouble(), 1.0));
        f.setBold(bold->isChecked());
        f.setItalic(italic->isChecked());
        sample->setFont(f);
    };
    QObject::connect(families, &QComboBox::currentTextChanged, dlg.get(), update);
    QObject::connect(size, &QComboBox::currentTextChanged, dlg.get(), update);
    QObject::connect(bold, &QCheckBox::toggled, dlg.get(), update);
    QObject::connect(italic, &QCheckBox::toggled, dlg.get(), update);
    // The controls were filled before the signals were connected, so the sample needs this first
    // call.
    update();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg.get());
    if (!english) buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8(u8"キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg.get(), &QDialog::reject);
    grid->addWidget(new QLabel(english ? "Font:" : QString::fromUtf8(u8"フォント名:"), dlg.get()), 0, 0);
    grid->addWidget(families, 0, 1);
    grid->addWidget(new QLabel(english ? "Size:" : QString::fromUtf8(u8"サイズ:"), dlg.get()), 1, 0);
    grid->addWidget(size, 1, 1);
    grid->addWidget(bold, 2, 1);
    grid->addWidget(italic, 3, 1);
    grid->addWidget(sample, 4, 0, 1, 2);
    grid->addWidget(buttons, 5, 0, 1, 2);
    if (RunOwnerModal(dlg.get(), OwnerWidget(owner)) != QDialog::Accepted) return false;
    // A face of the original platform that maps to the chosen family keeps its own name.
    QString chosen = families->currentText();
    // An empty choice, as when the list has no families, leaves the face name alone.
    if (!chosen.isEmpty() && chosen.compare(family, Qt::CaseInsensitive) != 0) font->faceName = FromQ(chosen);
    double points = size->currentText().toDouble();
    // "9.5" is stored as 95. Text that is no number reads as 0 and keeps the old size; rounding
    // guards against a product that falls just short of a whole number.
    if (points > 0) font->pointSizeTenths = static_cast<int>(std::lround(points * 10));
    font->weight = bold->isChecked() ? FW_BOLD : FW_NORMAL;
    font->italic = italic->isChecked();
    return true;
}

}  // namespace plat
