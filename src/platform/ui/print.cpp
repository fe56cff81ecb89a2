// Printing over QPrinter; a PDF file stands in for a printer where asked.
#include "platform/ui/print.h"

#include <algorithm>

#include <QFile>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/sys/message_box.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_private.h"

namespace plat {

// Drives a QPrinter through a document and page protocol, writing to a printer or a PDF file. The
// setup owns the QPrinter, and the print dialog and the device context both work on that same
// object, so choices made in the dialog apply to the next document. The calls run StartDoc, then
// StartPage and EndPage for each page, then EndDoc or AbortDoc; page calls fail while no document
// is open. The setup must outlive the contexts and dialogs that refer to it.
struct PrinterSetupData {
    QPrinter printer{QPrinter::ScreenResolution};
};

namespace {
std::function<int(PrintDialog&)>& Responder() {
    static std::function<int(PrintDialog&)> r;
    return r;
}
}  // namespace

PrinterSetup::PrinterSetup() {
    EnsureApplication();
    d_ = std::make_unique<PrinterSetupData>();
    d_->printer.setResolution(600);
    // Full page puts the origin at the corner of the paper, not of the printable area, so sizes
    // cover the whole sheet: A4 at 600 dpi is roughly 4960 by 7016 pixels.
    d_->printer.setFullPage(true);
    d_->printer.setPageSize(QPageSize(QPageSize::A4));
}

PrinterSetup::~PrinterSetup() = default;

void PrinterSetup::UsePdfFile(const std::string& path) {
    // The format is set outright, so it does not depend on the file name's ending. PrinterName
    // tests it to answer with an empty name.
    d_->printer.setOutputFormat(QPrinter::PdfFormat);
    d_->printer.setOutputFileName(PathToQ(path, false));
}

void PrinterSetup::SetResolution(int dpi) {
    // Zero or a negative value is ignored and the earlier resolution stays.
    if (dpi > 0) d_->printer.setResolution(dpi);
}

void PrinterSetup::SetLandscape(bool landscape) {
    d_->printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

bool PrinterSetup::IsLandscape() const { return d_->printer.pageLayout().orientation() == QPageLayout::Landscape; }

std::string PrinterSetup::PrinterName() const {
    return d_->printer.outputFormat() == QPrinter::PdfFormat ? std::string() : FromQ(d_->printer.printerName());
}

// ---- device context ----

PrintDC::PrintDC(PrinterSetup& setup) : setup_(setup) {
    QPrinter& p = setup.Data()->printer;
    d_->device = &p;
    d_->width = p.width();
    d_->height = p.height();
    d_->dpiX = p.resolution();
    d_->dpiY = p.resolution();
}

PrintDC::~PrintDC() {
    // Finishes a document that was left open, while the printer it draws on still exists.
    if (d_->ownPainter && d_->ownPainter->isActive()) d_->ownPainter->end();
}

int PrintDC::StartDoc(const std::string& documentName) {
    QPrinter& p = setup_.Data()->printer;
    p.setDocName(ToQ(documentName));
    d_->ownPainter = std::make_unique<QPainter>();
    if (!d_->ownPainter->begin(&p)) {
        d_->ownPainter.reset();
        return -1;
    }
    d_->painter = d_->ownPainter.get();
    // Measured again because the paper, orientation or resolution may have changed since the
    // constructor ran.
    d_->width = p.width();
    d_->height = p.height();
    d_->dpiX = d_->dpiY = p.resolution();
    d_->painter->setRenderHint(QPainter::Antialiasing, false);
    // A new painter starts with Qt's default pen and brush, so the ones chosen on this context are
    // put on it again.
    d_->ApplyPen();
    d_->ApplyBrush();
    pages_ = 0;
    return 1;
}

int PrintDC::StartPage() {
    if (!d_->painter) return -1;
    // Beginning the painter already opened the first page, so newPage is called from the second
    // on: three pages take two calls. EndPage ejects nothing, which avoids a blank sheet at the
    // end.
    if (pages_ > 0 && !setup_.Data()->printer.newPage()) return -1;
    ++pages_;
    inPage_ = true;
    return 1;
}

int PrintDC::EndPage() {
    if (!d_->painter || !inPage_) return -1;
    inPage_ = false;
    return 1;
}

namespace {
// The printer takes a file it could not write whole (a full disk, a size limit) for printed: a
// finished PDF file ends in its end-of-file mark.
bool PdfFileComplete(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 5) return false;
    // Reads at most the last 32 bytes, so a line break after the mark does no harm; a file of 10
    // bytes is read whole. The size test above needs 5 bytes, the length of the mark.
    const qint64 tail = std::min<qint64>(f.size(), 32);
    if (!f.seek(f.size() - tail)) return false;
    return f.read(tail).contains("%%EOF");
}
}  // namespace

int PrintDC::EndDoc() {
    if (!d_->ownPainter) return -1;
    // The painter has to end before the file is checked, because ending it writes the rest of the
    // document.
    bool ok = d_->ownPainter->end();
    d_->painter = nullptr;
    d_->ownPainter.reset();
    const QPrinter& p = setup_.Data()->printer;
    if (ok && p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty())
        ok = PdfFileComplete(p.outputFileName());
    return ok ? 1 : -1;
}

void PrintDC::AbortDoc() {
    // The abort comes while the painter is still active; ending it first would finish the job in
    // the normal way.
    setup_.Data()->printer.abort();
    if (d_->ownPainter && d_->ownPainter->isActive()) d_->ownPainter->end();
    d_->painter = nullptr;
    d_->ownPainter.reset();
}

int PrintDC::PageCount() const { return pages_; }

// ---- dialog ----

PrintDialog::PrintDialog(Window* owner, PrinterSetup& setup, bool setupOnly)
    : owner_(owner), setup_(setup), setupOnly_(setupOnly) {}

void PrintDialog::SetTestResponder(std::function<int(PrintDialog&)> responder) { Responder() = std::move(responder); }

int PrintDialog::DoModal() {
    EnsureApplication();
    // An empty function counts as no responder, so setting one brings the real dialog back.
    if (Responder()) return Responder()(*this);
    QWidget* parent = TopWidgetOf(OwnerOrMain(owner_));
    QPrinter& p = setup_.Data()->printer;
    if (setupOnly_) {
        OwnedModal<QPageSetupDialog> dlg(&p, parent);
        return RunOwnerModal(dlg.get(), parent) == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    OwnedModal<QPrintDialog> dlg(&p, parent);
    // No page range and no selection; printing to a file stays, it is how Linux prints to PDF.
    dlg->setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg->setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return RunOwnerModal(dlg.get(), parent) == QDialog::Accepted ? IDOK : IDCANCEL;
}

}  // namespace plat
