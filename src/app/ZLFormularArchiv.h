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
// (no absolute paths, no "..", no links, not encrypted) are its files put into
// templateDir, replacing files of the same name, as one set: all of them are
// prepared in a hidden folder beside the templates and moved in only when the
// set is whole, so that a full disk changes no template and a crash leaves the
// old set or (finished at the next start) the new one. An archive holding
// "Zeugniskopf.wdv" also replaces the stored header documents and switches the
// own header on; a header document that cannot be read is named in errorString
// and changes nothing. withoutHeader: "Zeugniskopf.wdv" is not copied into
// templateDir; headerFolder: where to keep copies of the two header files (empty: nowhere).
TZLFormularArchivResult ZLInstallFormularArchiv(const QString &zipFile, const QString &templateDir,
                                                bool withoutHeader, const QString &headerFolder);

// Settles an installation into templateDir that a crash cut short (none running
// any more): a set that was whole is moved in, an unfinished one removed. The
// German message for the user, or empty when there was nothing to settle.
QString ZLFormularInstallationNachholen(const QString &templateDir);
// The same once a school is open (its template folder is known then), with the
// message shown; also removes the half-written copies the program's own file
// writer left in the template folder when it died.
void ZLFormularInstallationBeimStart(const QString &templateDir);
