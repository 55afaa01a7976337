#pragma once
// A printer that prints into a file (the print dialog's "print to file") writes
// it as every file with pupils' data is written: the user's alone, beside its
// target, and put in its place only when it reads back as a whole PDF of the
// pages painted. A full disk leaves an earlier file as it was and is named.
// Every other device (a real printer, a print preview, a PDF writer) is left alone.

#include <QString>
#include <memory>

class QPagedPaintDevice;
class QPrinter;

namespace os {
class PrivateFile;
}

namespace ui {

class PrinterFile {
public:
    // Before a painter begins on the device: a printer printing into a file is
    // turned to the private copy. Check ok().
    explicit PrinterFile(QPagedPaintDevice *device);
    // Not finished: the copy is dropped, the file stays as it was.
    ~PrinterFile();
    PrinterFile(const PrinterFile &) = delete;
    PrinterFile &operator=(const PrinterFile &) = delete;

    // False (errorString() says why) when no copy could be made; nothing may be painted then.
    bool ok() const { return m_error.isEmpty(); }
    // True when the printer prints into a file.
    bool intoFile() const { return bool(m_file); }
    // After the painter ended: painted tells whether the painting succeeded, pages
    // how many pages were painted (-1: any number, at least one). The copy takes
    // the file's place when it is a whole PDF of those pages. True when the
    // painting succeeded and, printing into a file, the file is in place; else
    // false, and errorString() says why: a full disk by its name, whatever step
    // of the printer it broke.
    bool finish(bool painted, int pages);
    QString errorString() const { return m_error; }
    // Why a step of the printer failed: on a disk with no room left while printing
    // into a file, that reason; else why.
    QString failure(const QString &why) const;

private:
    void restoreName();
    // While printing into a file on a disk with no room left: that reason; else empty.
    QString fullDisk() const;

    QPrinter *m_printer = nullptr;
    std::unique_ptr<os::PrivateFile> m_file;
    QString m_target;
    QString m_error;
};

// "Die PDF-Datei "<file>" konnte nicht geschrieben werden[: <reason>]."
QString pdfNotWritten(const QString &fileName, const QString &reason = QString());
// "Der Drucker hat den Druck abgebrochen."
QString printerBrokeOff();

}  // namespace ui
