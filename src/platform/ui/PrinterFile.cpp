#include "platform/ui/PrinterFile.h"

#include "platform/formats/PdfPages.h"
#include "platform/os/PrivateFiles.h"

#include <QFileInfo>
#include <QPaintEngine>
#include <QPrinter>

namespace ui {

QString pdfNotWritten(const QString &fileName, const QString &reason)
{
    if (!reason.isEmpty())
        return QStringLiteral("Die PDF-Datei \"%1\" konnte nicht geschrieben werden: %2").arg(fileName, reason);
    return QStringLiteral("Die PDF-Datei \"%1\" konnte nicht geschrieben werden.").arg(fileName);
}

QString printerBrokeOff()
{
    return QStringLiteral("Der Drucker hat den Druck abgebrochen.");
}

PrinterFile::PrinterFile(QPagedPaintDevice *device)
{
    if (!device || device->devType() != QInternal::Printer)
        return;
    auto *printer = static_cast<QPrinter *>(device);
    // A print preview paints into pictures of its own, whatever file is named.
    if (printer->outputFileName().isEmpty() ||
        (printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture))
        return;
    m_printer = printer;
    m_target = printer->outputFileName();
    m_file = std::make_unique<os::PrivateFile>(m_target);
    // Opened for reading too: the copy is read back through this handle before it is put in place.
    if (!m_file->open(QIODevice::ReadWrite) || !os::makePrivateFile(*m_file)) {
        m_error = pdfNotWritten(m_target, m_file->errorString());
        m_file->cancelWriting();
        m_file.reset();
        m_printer = nullptr;
        return;
    }
    // Written without the private writer: the printer fills the private writer's own
    // copy, named through its folder's handle (no rename of the folder leads the
    // printer elsewhere), which takes the file's place whole in finish().
    printer->setOutputFileName(m_file->fileName());
}

PrinterFile::~PrinterFile()
{
    if (m_file)
        m_file->cancelWriting();
    restoreName();
}

void PrinterFile::restoreName()
{
    if (!m_printer)
        return;
    if (m_printer->printerState() != QPrinter::Active)
        // Written without the private writer: only names the file back for the caller.
        m_printer->setOutputFileName(m_target);
    m_printer = nullptr;
}

QString PrinterFile::fullDisk() const
{
    if (m_target.isEmpty())
        return QString();
    // Asked while the unfinished copy still takes its room.
    const QString voll = os::noRoomText(QFileInfo(m_target).absolutePath(), 1);
    return voll.isEmpty() ? QString() : pdfNotWritten(m_target, voll);
}

QString PrinterFile::failure(const QString &why) const
{
    const QString voll = fullDisk();
    return voll.isEmpty() ? why : voll;
}

bool PrinterFile::finish(bool painted, int pages)
{
    if (!ok())
        return false;
    if (!m_file) {
        if (!painted)
            m_error = printerBrokeOff();
        return painted;
    }
    if (!painted) {
        // A printer that broke off on a full disk says so.
        m_error = failure(printerBrokeOff());
        m_file->cancelWriting();
        m_file.reset();
        restoreName();
        return false;
    }
    const std::unique_ptr<os::PrivateFile> file = std::move(m_file);
    restoreName();
    // The printer does not tell of writes the disk refused: only a copy that reads
    // back as a PDF of every page painted is whole.
    formats::PdfSource copy;
    const bool whole = file->seek(0) && copy.read(file->readAll()) &&
                       (pages < 0 ? copy.pageCount() > 0 : copy.pageCount() == pages);
    if (!whole) {
        m_error = fullDisk();
        if (m_error.isEmpty())
            m_error = pdfNotWritten(m_target, QStringLiteral("Der Drucker hat die Datei nicht vollständig geschrieben."));
        file->cancelWriting();
        return false;
    }
    if (!file->commit()) {
        m_error = pdfNotWritten(m_target, file->errorString());
        return false;
    }
    return true;
}

}  // namespace ui
