#pragma once
// Installing a template archive (a ZIP of template folders) into the template
// folder, shared by the template download and "Formulare aus ZIP-Datei".

#include <QString>

struct TZLFormularArchivResult {
    bool valid = false;  // false: no archive, unsafe or encrypted entries, nothing usable
    int written = 0;     // template files written into the template folder
    bool header = false; // the report-card header and letterhead were taken over
    QString errorString; // for a valid archive that still could not be installed
};

// Extracts the archive into a private folder first; only when every entry is safe
// (no absolute paths, no "..", no links, not encrypted) are its files copied into
// templateDir, replacing files of the same name. An archive holding
// "Zeugniskopf.wdv" also replaces the stored header documents and switches the
// own header on; a header document that cannot be read is named in errorString
// and changes nothing. withoutHeader: "Zeugniskopf.wdv" is not copied into
// templateDir; headerFolder: where to keep copies of the two header files (empty: nowhere).
TZLFormularArchivResult ZLInstallFormularArchiv(const QString &zipFile, const QString &templateDir,
                                                bool withoutHeader, const QString &headerFolder);
