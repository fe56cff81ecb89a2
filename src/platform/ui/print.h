// Printing: the printer setup a window keeps, the print dialog and the printer device context
// with its document and page calls. Qt-free.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/dc.h"

namespace plat {

class Window;
struct PrinterSetupData;

// The printer and page choice (the original platform's device mode), kept between prints.
class PrinterSetup {
public:
    PrinterSetup();
    ~PrinterSetup();
    PrinterSetup(const PrinterSetup&) = delete;
    PrinterSetup& operator=(const PrinterSetup&) = delete;
    // Prints into a PDF file instead of a printer (program path); tests and "print to file".
    void UsePdfFile(const std::string& path);
    void SetResolution(int dpi);
    void SetLandscape(bool landscape);
    bool IsLandscape() const;
    std::string PrinterName() const;  // CP932; empty for a PDF file
    PrinterSetupData* Data() const { return d_.get(); }

private:
    std::unique_ptr<PrinterSetupData> d_;
};

class PrintDC : public DC {
public:
    explicit PrintDC(PrinterSetup& setup);
    ~PrintDC() override;
    // Return values follow the original calls: > 0 on success, <= 0 on failure.
    int StartDoc(const std::string& documentName);
    int StartPage();
    int EndPage();
    int EndDoc();
    void AbortDoc();
    int PageCount() const;

private:
    PrinterSetup& setup_;
    int pages_ = 0;
    bool inPage_ = false;
};

class PrintDialog {
public:
    // setupOnly: the printer and paper form (用紙設定) instead of the print form.
    PrintDialog(Window* owner, PrinterSetup& setup, bool setupOnly = false);
    int DoModal();  // IDOK / IDCANCEL
    PrinterSetup& Setup() { return setup_; }
    bool IsSetupOnly() const { return setupOnly_; }
    // Tests: answers instead of the dialog (IDOK keeps the setup as the responder leaves it).
    static void SetTestResponder(std::function<int(PrintDialog&)> responder);

private:
    Window* owner_;
    PrinterSetup& setup_;
    bool setupOnly_;
};

}  // namespace plat
