/*
 * Provides the program's surroundings: it works out folders and ini files from the program file's
 * location, checks passwords, and shows the wait window, messages and remembered window positions.
 * Initialize has to run before anything that uses the product name, the portable flag or the run
 * folder, because it sets them. The message and window functions reach the program object through
 * gProg and allow for it being null. Message and question dialogs first close the wait window and
 * drop override cursors, then go to the presenter; numbered notices look up their text and take
 * the same path.
 */
#include "core/ZLProg.h"

#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLPasswordHash.h"
#include "core/fZLGetKennwort.h"
#include "core/fZLKennwortChange.h"
#include "core/fZLPInfo.h"
#include "core/fZLPasswordGetDB.h"
#include "core/fZLWaitInfo.h"
#include "platform/formats/Codepage.h"
#include "platform/os/RunFolder.h"
#include "platform/os/PrivateFiles.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QSysInfo>
#include <QWidget>

#ifdef Q_OS_WIN
#include <shlobj.h>
#else
#include <unistd.h>
#endif

TZLProg *gProg = nullptr;
TFormatSettings gFormatSettings;
QString gMessageText;

namespace {

QString exeBaseName(const QString &progFile)
{
    return QFileInfo(progFile).completeBaseName();
}

}  // namespace

// The first matching key in a matching section wins, and both names are compared without regard to
// case. The default stands in for a missing file or key only: a key that is present with nothing
// after the equal sign returns an empty string.
QString ReadIniValue(const QString &file, const QString &section, const QString &key, const QString &aDefault)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return aDefault;
    QString text = formats::fromUtf8OrWindows1252(f.readAll());
    // A byte order mark left in place would stick to the first line, and a section header there
    // would not be recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    bool inSection = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Splits at the first equal sign only, so later ones stay in the value, such as the base64
        // padding at the end of a password hash. A line that starts with the equal sign has no key
        // and is passed over.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return aDefault;
}

namespace {

// Sets one key of such a file to an ASCII value, leaving every other byte as it
// was (encoding, comments, line ends). Only where the key stands in the section;
// false when it does not or the file cannot be written.
bool replaceRawIniValue(const QString &file, const QString &section, const QString &key, const QByteArray &value)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = in.readAll().split('\n');
    in.close();
    bool inSection = false;
    for (QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            inSection = QString::fromLatin1(trimmed.mid(1, trimmed.size() - 2).trimmed())
                            .compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = trimmed.indexOf('=');
        if (!inSection || eq <= 0 || trimmed.startsWith(';')
            || QString::fromLatin1(trimmed.left(eq).trimmed()).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // Splitting at the line feed leaves the carriage return of a Windows line end on the line,
        // and trimming removes it. It is put back so that the changed line ends like its
        // neighbours.
        const bool cr = line.endsWith('\r');
        line = trimmed.left(eq + 1) + value + (cr ? QByteArray("\r") : QByteArray());
        // The whole file is written anew from the joined lines. Success needs all three steps:
        // opening, writing the full number of bytes and the commit. The loop ends here, so only
        // the first matching key is changed.
        os::PrivateFile out(file);
        const QByteArray bytes = lines.join('\n');
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    }
    return false;
}

}  // namespace

// ================================================================ TZLProg

TZLProg::TZLProg(const QString &programFile)
    : FProgFile(programFile.isEmpty() ? QCoreApplication::applicationFilePath()
                                      : QFileInfo(programFile).absoluteFilePath())
{
}

// The wait window has no parent widget that would delete it, so it is closed here along with any
// override cursor still set.
TZLProg::~TZLProg()
{
    HideWaitInfo();
}

void TZLProg::Initialize()
{
    gFormatSettings = TFormatSettings();
    gFormatSettings.CurrencyString.clear();
    gFormatSettings.CurrencyDecimals = 2;
    gFormatSettings.DateSeparator = QLatin1Char('.');
    gFormatSettings.TimeSeparator = QLatin1Char(':');
    gFormatSettings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    gFormatSettings.ThousandSeparator = QLatin1Char('.');
    gFormatSettings.DecimalSeparator = QLatin1Char(',');

    // The order matters from here on: GetVersionInfo sets PName, which the run folder below is
    // created with, and the portable flag decides where later calls look for settings and data.
    GetVersionInfo();
    PPortableVersion = CheckPPortableVersion();
    SetBackupDir(QString());
    ReadOnly = false;
    // A private folder per run: never the shared temporary folder itself, and
    // never shared with a second running copy.
    FRunFolder = std::make_unique<os::RunFolder>(PName);
    // An empty TMPDir marks a run without a private folder; RunDir then returns an empty string
    // and callers have to handle that.
    TMPDir = FRunFolder->isValid() ? FRunFolder->path() : QString();
}

// Asks makePrivateDir again on each call instead of trusting the folder made at the start, and
// returns the path only when that succeeds. Callers must check for an empty result before they
// build a file name from it.
QString TZLProg::RunDir() const
{
    return !TMPDir.isEmpty() && os::makePrivateDir(TMPDir) ? TMPDir : QString();
}

QString ZLRunDir()
{
    return gProg ? gProg->RunDir() : QString();
}

// Without a run folder there is nothing to remove and the result is true. A failure is reported
// once: the folder object and TMPDir are given up either way, so a second call returns true and
// RunDir stays empty afterwards.
bool TZLProg::RemoveTempDir(QString *error)
{
    if (!FRunFolder)
        return true;
    const bool ok = FRunFolder->remove();
    if (!ok && error)
        *error = FRunFolder->errorString().isEmpty()
            ? QStringLiteral("Der Ordner %1 konnte nicht gelöscht werden.").arg(TMPDir)
            : FRunFolder->errorString();
    FRunFolder.reset();
    TMPDir.clear();
    return ok;
}

void TZLProg::GetVersionInfo()
{
    PName = QString::fromUtf8(kvversion::ProductName);
    PVersion = QString::fromLatin1(kvversion::ProductVersion);
    PCopyright = QString::fromUtf8(kvversion::LegalCopyright);
    PCode = QString::fromLatin1(kvversion::InternalName);
    POSName = QSysInfo::prettyProductName();
    RegKeyUser = QStringLiteral("Software\\%1\\").arg(QString::fromLatin1(kvversion::Maker)) + PName;
    RegKeyMachine = RegKeyUser;
}

QString TZLProg::ProgDir() const
{
    return IncludePathDelimiter(QFileInfo(FProgFile).absolutePath());
}

QString TZLProg::DataDir() const
{
    return IncludePathDelimiter(FDataDir);
}

// The setup.ini beside the program takes precedence; the one in the common data folder is read
// only when the first names no folder. The result is empty when neither has an entry, and it is
// returned as written there, without an added path delimiter.
QString TZLProg::DataDirCommon() const
{
    QString dir = ReadIniValue(ProgSetupIniFile(), QStringLiteral("SETUP"), QStringLiteral("DatenordnerF"));
    if (dir.isEmpty()) {
        const QString common = GetCommonDataDir();
        if (!common.isEmpty())
            dir = ReadIniValue(JoinPath(JoinPath(common, PName), QStringLiteral("setup.ini")), QStringLiteral("SETUP"),
                               QStringLiteral("DatenordnerF"));
    }
    return dir;
}

QString TZLProg::DefDataDir() const
{
    return ProgDir() + QStringLiteral("Daten/");
}

// A portable copy keeps its data beside the program. An installed one uses the user's application
// data folder, and falls back to the program's own folder when the system names none.
QString TZLProg::DefaultDataDir() const
{
    if (PPortableVersion)
        return DefDataDir();
    const QString appData = GetAppDataDir();
    if (appData.isEmpty())
        return DefDataDir();
    return IncludePathDelimiter(JoinPath(JoinPath(appData, QString::fromLatin1(kvversion::Maker)), PName));
}

QString TZLProg::DefaultImgDir() const
{
    return DataDir() + QStringLiteral("_Bilder/");
}

void TZLProg::SetBackupDir(const QString &dir)
{
    FBackupDir = IncludePathDelimiter(dir);
}

QString TZLProg::TemplateDir() const
{
    return IncludePathDelimiter(FTemplateDir);
}

// A picture folder set explicitly wins over the subfolder of the template folder.
QString TZLProg::TemplateImageDir() const
{
    if (!FTemplateImageDir.isEmpty())
        return IncludePathDelimiter(FTemplateImageDir);
    // Without a template folder there is no picture folder either (no relative path).
    if (FTemplateDir.isEmpty())
        return QString();
    return TemplateDir() + QStringLiteral("Bilder/");
}

QString TZLProg::UserDir() const
{
    return IncludePathDelimiter(DataDir() + FUser);
}

// The file is named after the program file and lies beside it: a program file prog.exe gives
// prog.zll. Only the last suffix is dropped, so a renamed program looks for a password file of its
// new name.
QString TZLProg::PasswordFile() const
{
    return ProgDir() + exeBaseName(FProgFile) + QStringLiteral(".zll");
}

QString TZLProg::ProgIniFile() const
{
    return ProgDir() + exeBaseName(FProgFile) + QStringLiteral(".ini");
}

QString TZLProg::ProgSetupIniFile() const
{
    return ProgDir() + QStringLiteral("setup.ini");
}

// A remembered folder may have been deleted or sit on a drive that is gone, so it is used only
// while it exists; otherwise the documents folder is returned.
QString TZLProg::ADir() const
{
    if (!FADir.isEmpty() && QFileInfo(FADir).isDir())
        return IncludePathDelimiter(FADir);
    return GetMyDocumentsDir();
}

// An explicitly set settings file comes first, then the program's ini file for a portable copy,
// and last the platform's native per-user store. The caller owns the returned object.
std::unique_ptr<QSettings> TZLProg::OpenUserSettings() const
{
    if (!FUserSettingsFile.isEmpty())
        return std::make_unique<QSettings>(FUserSettingsFile, QSettings::IniFormat);
    if (PPortableVersion)
        return std::make_unique<QSettings>(ProgIniFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kvversion::Maker), PName);
}

// A missing file or entry reads as empty text, which converts to 0, so the program counts as
// installed unless PV is exactly 1.
bool TZLProg::CheckPPortableVersion() const
{
    return ReadIniValue(ProgSetupIniFile(), QStringLiteral("SETUP"), QStringLiteral("PV")).toInt() == 1;
}

// This is more than a test: it tries to create the data folder. With showErrorMessage the user
// gets notice 201 on failure, whose text names the folder.
bool TZLProg::CheckDataDir(bool showErrorMessage)
{
    const bool ok = ForceDirectoriesSafe(DataDir());
    if (!ok && showErrorMessage)
        ShowStatusNotice(201);
    return ok;
}

QString TZLProg::ZLGetWinVersion() const
{
    return QSysInfo::prettyProductName();
}

bool TZLProg::ZLIsAdmin()
{
#ifdef Q_OS_WIN
    return IsUserAnAdmin();
#else
    return geteuid() == 0;
#endif
}

// ---------------------------------------------------------------- ini files

QString TZLProg::TrimIniFileName(const QString &aFileName) const
{
    // In a portable copy each file name, even a full path, leads to the one ini file beside the
    // program. Sections and keys meant for different files therefore meet in the same file and
    // must not clash.
    if (PPortableVersion)
        return ProgIniFile();
    const QString iniName = exeBaseName(FProgFile) + QStringLiteral(".ini");
    // Otherwise an empty name means the user's own ini file, "prog" the one beside the program and
    // "commonappdata" the one shared by all users; other text is taken as a file name unchanged.
    if (aFileName.isEmpty())
        return JoinPath(JoinPath(JoinPath(GetAppDataDir(), QString::fromLatin1(kvversion::Maker)), PName), iniName);
    if (aFileName == QLatin1String("prog"))
        return ProgIniFile();
    if (aFileName == QLatin1String("commonappdata"))
        return JoinPath(JoinPath(GetCommonDataDir(), PName), iniName);
    return aFileName;
}

QString TZLProg::INIReadString(const QString &aIniFile, const QString &aKategorie, const QString &aKey,
                               const QString &aDefault) const
{
    QSettings ini(TrimIniFileName(aIniFile), QSettings::IniFormat);
    return ini.value(aKategorie + QLatin1Char('/') + aKey, aDefault).toString();
}

bool TZLProg::INIWriteString(const QString &aIniFile, const QString &aKategorie, const QString &aKey,
                             const QString &aStr) const
{
    const QString file = TrimIniFileName(aIniFile);
    // The folder may not exist yet on the first write, and the settings file could not be created
    // without it. The outcome is not tested here, because a failure shows up in the result of
    // syncPrivate.
    ForceDirectoriesSafe(QFileInfo(file).absolutePath());
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(aKategorie + QLatin1Char('/') + aKey, aStr);
    return os::syncPrivate(ini);
}

// ---------------------------------------------------------------- passwords

void TZLProg::PWLoad()
{
    // A missing password file or entry leaves the member empty, which the two checks below take as
    // no password being set.
    const QString file = PasswordFile();
    PWAdmin = ReadIniValue(file, QStringLiteral("Lizenz"), QStringLiteral("PWAdmin"));
    PWProg = ReadIniValue(file, QStringLiteral("Lizenz"), QStringLiteral("PWProg"));
}

QString TZLProg::ZLGetKennwort(const QString &aTitel, const QString &aText) const
{
    TfrmZLGetKennwort dialog(QApplication::activeWindow());
    return dialog.execute(aTitel, aText);
}

// Replaces one entry of the password file by a fresh hash of the password just typed. The caller
// must have verified typed against stored beforehand, as nothing here checks it again.
bool UpgradePasswordFileHash(const TZLProg &prog, const QString &key, QString &stored, const QString &typed)
{
    const QString file = prog.PasswordFile();
    // The file may have changed since it was loaded, or the entry in memory may not come from it.
    // Only an entry that is still the verified one is replaced, so a newer password is not
    // overwritten.
    if (ReadIniValue(file, QStringLiteral("Lizenz"), key) != stored)
        return false;
    const QString fresh = zlpassword::HashPassword(typed);
    if (!replaceRawIniValue(file, QStringLiteral("Lizenz"), key, fresh.toLatin1()))
        return false;  // a program folder without write access keeps the old entry
    // The caller's copy changes only after the file was written, so memory and file keep the same
    // entry; after a failure both still hold the old one.
    stored = fresh;
    return true;
}

bool TZLProg::CheckPWAdmin()
{
    if (PWAdmin.isEmpty())
        return true;
    // Spares the user a second prompt in the same run. The remembered success counts only while
    // both the typed text and the stored entry are those that were verified, so a changed
    // administrator password asks again.
    if (!PWAdminTMP.isEmpty() && PWAdminTMP == FAdminVerifiedTyped && PWAdmin == FAdminVerifiedFor)
        return true;
    PWAdminTMP = ZLGetKennwort(QStringLiteral("Administratorkennwort"), QString());
    if (!PWAdminTMP.isEmpty() && zlpassword::VerifyPassword(PWAdminTMP, PWAdmin)) {
        // The upgrade comes before the success is remembered, because it may put a new hash into
        // PWAdmin. Remembered earlier, the old entry would no longer match and the next call would
        // prompt again.
        if (zlpassword::NeedsRehash(PWAdmin))
            UpgradePWAdminHash(*this, PWAdminTMP);
        FAdminVerifiedTyped = PWAdminTMP;
        FAdminVerifiedFor = PWAdmin;
        return true;
    }
    // A failed attempt also drops an earlier success, so the next call has to ask.
    FAdminVerifiedTyped.clear();
    FAdminVerifiedFor.clear();
    ShowStatusNotice(510);
    return false;
}

bool TZLProg::CheckPWProg()
{
    // Reads the file again on each call, so a password set or removed meanwhile takes effect. It
    // reloads PWAdmin too; if that entry has changed, the remembered administrator check no longer
    // applies.
    PWLoad();
    if (PWProg.isEmpty())
        return true;
    const QString typed = ZLGetKennwort(QStringLiteral("Programmkennwort"), QString());
    if (zlpassword::VerifyPassword(typed, PWProg)) {
        if (zlpassword::NeedsRehash(PWProg))
            UpgradePasswordFileHash(*this, QStringLiteral("PWProg"), PWProg, typed);
        return true;
    }
    ShowPlainMessage(QStringLiteral("Sie haben ein ungültiges Kennwort eingegeben\n"
                                    "und dürfen das Programm nicht verwenden."));
    return false;
}

// An empty name stands for the currently selected database.
QString TZLProg::GetDBPassword(const QString &aDataBase) const
{
    TfrmZLPasswordGetDB dialog(QApplication::activeWindow());
    return dialog.execute(PName, aDataBase.isEmpty() ? FDataBase : aDataBase);
}

QString TZLProg::KennwortChange(const QString &aDataBase, const QString &aTitle) const
{
    TfrmZLKennwortChange dialog(QApplication::activeWindow());
    return dialog.execute(aTitle, aDataBase, PName);
}

// True means that the data must not be changed, so callers stop on true. The message appears only
// when it is asked for, which lets code test the state silently.
bool TZLProg::CheckReadOnly(bool showMessage) const
{
    if (ReadOnly && showMessage)
        ShowMessageDialog(nullptr, QStringLiteral("Schreibschutz aktiv"),
                          QStringLiteral("Sie haben keine Berechtigung zum Ändern der Daten."), QStringLiteral("I"));
    return ReadOnly;
}

// ---------------------------------------------------------------- wait window

void TZLProg::ShowWaitInfo(const QString &s)
{
    // One window serves all calls: later ones only change its text and leave it where it is. A new
    // window is centred on the active one: with that centre at (500, 400) and a size of 300 by
    // 100, whose own centre is (149, 49), it moves to (351, 351).
    if (!FWaitInfo) {
        FWaitInfo = new TfrmZLWaitInfo(nullptr);
        if (QWidget *main = QApplication::activeWindow())
            FWaitInfo->move(main->geometry().center() - FWaitInfo->rect().center());
    }
    FWaitInfo->SetText(s);
    FWaitInfo->show();
    // Paints at once, since the long work that usually follows does not return to the event loop,
    // and a mere update request would wait until it did.
    FWaitInfo->repaint();
}

void TZLProg::HideWaitInfo()
{
    if (FWaitInfo) {
        // The member is cleared before the window is closed, so nothing that runs during the close
        // can reach a window about to delete itself through it.
        TfrmZLWaitInfo *window = FWaitInfo;
        FWaitInfo = nullptr;
        window->close();  // deletes itself
    }
    // Override cursors form a stack; each round takes off one, until the normal pointer is back
    // however often a wait cursor was set. This happens even when no wait window was open.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

TfrmZLWaitInfo *TZLProg::WaitInfo() const
{
    return FWaitInfo.data();
}

// Without an open wait window the text is dropped; this does not open one, so progress code may
// call it unconditionally.
void TZLProg::WaitInfoSetText(const QString &s)
{
    if (FWaitInfo) {
        FWaitInfo->SetText(s);
        FWaitInfo->repaint();
    }
}

// ---------------------------------------------------------------- shell services

void TZLProg::ShowProgInfo(const QString &aTitle) const
{
    TfrmZLPInfoFRM box(QApplication::activeWindow());
    box.Execute(aTitle);
}

void TZLProg::StartURL(const QString &url) const
{
    OpenUrl(url);
}

void TZLProg::UpdatesInternet() const
{
    const QString address = QString::fromLatin1(kvversion::MakerWebAddress);
    // The answer is the number of the button, so 1 is "Weiter". Cancelling gives 2 and closing the
    // window 0, and neither opens the page.
    const int answer = ShowQuestionDialog(
        nullptr, QStringLiteral("Verbindung zu ") + address,
        QStringLiteral("Möchten Sie im Internet nach aktuellen Informationen und neuen Programmversionen suchen?"
                       "<br><br>(Es wird eine Verbindung zur Seite ")
            + address + QStringLiteral(" aufgebaut)"),
        QStringLiteral("Weiter"), QStringLiteral("Abbrechen"));
    if (answer == 1)
        StartURL(QString::fromLatin1(kvversion::MakerWebUrl));
}

bool TZLProg::CreateDesktopIcon() const
{
    const bool ok = CreateShortcut(FProgFile, ProgDir(), PName, QString::fromLatin1(kvversion::Maker), 0, true);
    if (ok)
        ShowMessageDialog(nullptr, QStringLiteral("Programmsymbol angelegt"),
                          QStringLiteral("Auf dem Desktop wurde ein Programmsymbol mit dem Namen <b>") + MsgText(PName)
                              + QStringLiteral("</b> angelegt.<br><br>Zukünftig können Sie das Programm durch Klick "
                                               "auf dieses Symbol starten."),
                          QStringLiteral("I"));
    else
        ShowMessageDialog(nullptr, QStringLiteral("Fehler"),
                          QStringLiteral("Programmsymbol auf dem Desktop konnte nicht angelegt werden."),
                          QStringLiteral("W"));
    return ok;
}

bool TZLProg::RestartAfterUpdate(const QStringList &arguments, bool isAdmin) const
{
    // The first argument is the program itself, so the update mark is expected in the second;
    // value(1) yields an empty string when there is none. True tells the caller that the notice
    // was shown, not that a restart took place.
    if (!isAdmin || !arguments.value(1).contains(QLatin1String("UPDATE")))
        return false;
    ShowMessageDialog(nullptr, QStringLiteral("Update ausgeführt"),
                      QStringLiteral("<b>Programmversion ") + MsgText(PVersion)
                          + QStringLiteral(" wurde installiert.</b><br><br>Klicken Sie auf OK, um den Vorgang "
                                           "abzuschließen und starten Sie dann das Progamm unter Ihrem gewohnten "
                                           "Windows-Benutzerkonto neu."),
                      QStringLiteral("I"));
    return true;
}

// Messages can appear before the program object exists, and their title then uses the fixed name.
QString ZLProgName()
{
    return gProg ? gProg->PName : QStringLiteral("ZLS-Programm");
}

// ================================================================ messages

QString MsgText(const QString &data)
{
    return data.toHtmlEscaped();
}

namespace {

// A wait window could cover the dialog, and a wait cursor would suggest that the program is busy
// while it waits for an answer. The loop repeats what HideWaitInfo does because there may be no
// gProg to call it on.
void beforeMessage(const QString &sound)
{
    if (gProg)
        gProg->HideWaitInfo();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (sound.isEmpty())
        ui::Presenter::instance().signal(QString());
    else
        PlaySoundResource(sound);
}

QString prepareContent(QString content)
{
    // The leavers' class code must not be read as a tag.
    content.replace(QLatin1String("<AB>"), QLatin1String("[AB]"));
    // Text that has gone through MsgText carries the code in escaped form; it is replaced as well
    // so that both forms look the same on screen.
    content.replace(QLatin1String("&lt;AB&gt;"), QLatin1String("[AB]"));
    return content;
}

// "I" needs no case of its own: it and any unknown kind get the information icon.
ui::Icon iconForKind(const QString &kind)
{
    if (kind == QLatin1String("W"))
        return ui::Icon::Warning;
    if (kind == QLatin1String("E"))
        return ui::Icon::Error;
    return ui::Icon::Information;
}

}  // namespace

// The content is shown as markup, so callers have to pass names, paths and other data through
// MsgText first; otherwise a "<" in them could be read as the start of a tag.
void ShowMessageDialog(QWidget *owner, const QString &instruction, const QString &content, const QString &kind,
                       const QString &sound)
{
    beforeMessage(sound);
    QString text = prepareContent(content);
    text.replace(QLatin1String("DBISAM"), QLatin1String("DB"));
    ui::showNotice(owner, ZLProgName(), instruction, text, iconForKind(kind));
}

// Returns 1 or 2 for the button pressed and 0 for any other outcome, so a caller that tests for 1
// treats a closed dialog like a refusal.
int ShowQuestionDialog(QWidget *owner, const QString &instruction, const QString &content, const QString &button1,
                       const QString &button2, const QString &sound, int defaultButton)
{
    beforeMessage(sound);
    ui::MessageRequest request{ZLProgName(), instruction, prepareContent(content), ui::Icon::Question,
                               {button1, button2}, defaultButton, true};
    const int result = ui::Presenter::instance().showMessage(owner, request);
    return result == 1 || result == 2 ? result : 0;
}

// The captions come in one string separated by "|": "Ja|Nein|Später" makes three buttons and
// returns 1, 2 or 3. Any other presenter result becomes 0. A caption therefore cannot contain the
// separator itself.
int ShowChoiceDialog(QWidget *owner, const QString &instruction, const QString &content, const QString &buttons,
                     const QString &sound)
{
    beforeMessage(sound);
    ui::MessageRequest request{ZLProgName(), instruction, prepareContent(content), ui::Icon::Question, {}, 0, true};
    for (const QString &caption : buttons.split(QLatin1Char('|'))) {
        gMessageText = caption;
        request.buttons << caption;
    }
    const int result = ui::Presenter::instance().showMessage(owner, request);
    return result >= 1 && result <= request.buttons.size() ? result : 0;
}

void ShowPdfWritten(QWidget *owner, const QString &fileName)
{
    ShowMessageDialog(owner, QStringLiteral("PDF-Datei gespeichert"),
                      QStringLiteral("Die PDF-Datei wurde gespeichert:<br><b>") +
                          MsgText(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath())) +
                          QStringLiteral("</b>"),
                      QStringLiteral("I"));
}

void ShowPlainMessage(const QString &text)
{
    // Escaping comes before the line breaks are turned into tags; the other way round the new tags
    // would be escaped too and appear as text.
    ui::showNotice(nullptr, ZLProgName(), QString(), MsgText(text).replace(QLatin1Char('\n'), QLatin1String("<br>")),
                   ui::Icon::None);
}

// Fills in the texts of a numbered notice without showing anything. For an unknown number it
// returns false and leaves both outputs untouched; either pointer may be null when only the other
// text is wanted.
bool StatusNoticeText(int number, const QString &argument, QString *instruction, QString *content)
{
    // Both values go into markup below and are escaped here once. Without a program object they
    // stay empty and the notices simply show no folder or database name.
    const QString dataDir = gProg ? MsgText(gProg->DataDir()) : QString();
    const QString dataBase = gProg ? MsgText(gProg->FDataBase) : QString();
    QString i;
    QString c;
    switch (number) {
    case 100:
        i = QStringLiteral("Datenbank kann nicht angelegt werden (Fehler 100)");
        c = QStringLiteral("Die Datenbank konnte nicht angelegt werden, da Sie keine Berechtigung zum Speichern von "
                           "Daten im ausgewählten Datenordner haben.<br><br>")
            + dataDir
            + QStringLiteral("<br><br>Wenden Sie sich an den Administrator<br>oder<br>Wählen Sie unter "
                             "<i>Datei>Datensicherung>Speichern</i> einen anderen Datenordner<br>(z.B. den vom "
                             "Programm vorgegebenen Standardordner)oder<br>Installieren Sie das Programm neu und "
                             "wählen Sie dabei die Installationsart \"Standardinstallation auf Festplatte\"");
        break;
    case 110:
        i = QStringLiteral("Datenbankupdate erforderlich");
        c = QStringLiteral("Nach einem Programmupdate sind Änderungen an den Datenbankdateien erforderlich. Führen "
                           "Sie dazu die im Programm eingebaute Reparaturfunktion aus.<br><br> <b>Menüpunkt: "
                           "Datei>Datensicherung>Reparieren</b><br><br>Anschließend können Sie die Datenbank wieder "
                           "wie gewohnt öffnen.");
        break;
    case 111:
        i = QStringLiteral("Datenbankupdate erforderlich");
        c = QStringLiteral("Nach einem Programmupdate sind zusätzliche Änderungen an den Datenbankdateien "
                           "erforderlich. Diese werden im nächsten Schritt automatisch ausgeführt.<br><br> Je nach "
                           "Datenmenge kann der Vorgang mehrere Minuten dauern.<br><br>Anschließend können Sie die "
                           "Datenbank wieder wie gewohnt über \"Datei>Schule öffnen\" öffnen.");
        break;
    case 112:
        i = QStringLiteral("Datenbankupdate ausgeführt");
        c = QStringLiteral("Das automatische Datenbankupdate wurde ausgeführt.<br><br>Sie können die Datenbank "
                           "jetzt über \"Datei>Datenbank auswahlen\" öffnen und weiterarbeiten.");
        break;
    case 120:
        i = QStringLiteral("Datenbank schreibgeschützt (Hinweis 120)");
        c = QStringLiteral("<b>Die ausgewählte Datenbank ist schreibgeschützt.<br>Sie können die vorhandenen Daten "
                           "anzeigen aber keine neuen Daten eingeben und speichern.</b><br><br>Ein Schreibschutz kann "
                           "entstehen, weil der Administrator die Eingabe absichtlich gesperrt hat oder weil Sie keine "
                           "Zugriffsrechte für dem aktuellen Datenordner besitzen. In diesem Fall können Sie unter "
                           "<i>Datei>Datensicherung>Speichern</i> einen anderen <i>Datenordner</i> auswählen.");
        break;
    case 130:
        i = QStringLiteral("Dateneingabe gesperrt (Hinweis 130)");
        c = QStringLiteral("<b>Die Datenbankdatei ist gerade von mehreren Benutzern gleichzeitig geöffnet.</b><br><br>"
                           "Sie können alle Daten lesen, aber zur Zeit keine Daten eingeben oder ändern.<br><br>"
                           "Brechen Sie den Speichervorgang zunächst ab und versuchen Sie es später erneut.");
        break;
    case 200:
        i = QStringLiteral("Datenbank kann nicht geöffnet werden (Fehler 200)");
        c = QStringLiteral("Die ausgewählte Datenbank \"") + dataBase
            + QStringLiteral("\" wurde nicht gefunden, ist beschädigt, durch ein Kennwort geschützt oder konnte aus "
                             "anderen Gründen nicht geöffnet werden.<br><br>Abhilfe:<br><br>•<b> Führen Sie die "
                             "Reparaturfunktion aus<br>   (<i>Datei>Datensicherung>Reparieren</i>)</b><br><br>• "
                             "Wählen Sie eine andere Datenbank<br>   (<i>Datei>Schule auswählen</i>)<br><br>• Geben "
                             "Sie ein gültiges Datenbankkennwort ein<br><br>• Kontrollieren Sie die "
                             "Netzwerkverbindungen<br><br>• Ändern Sie den Datenordner<br>   "
                             "(<i>Datei>Datensicherung>Speichern</i>)<br><br>aktueller Datenordner:<br><br>")
            + dataDir;
        break;
    case 201:
        i = QStringLiteral("Datenordner kann nicht angelegt werden (Fehler 201)");
        c = QStringLiteral("Der ausgewählte Datenordner \"") + dataDir
            + QStringLiteral("\" kann nicht angelegt werden, da Sie keine Zugriffsrechte für diesen Ordner besitzen."
                             "<br><br>Wenden Sie sich an den Administrator oder installieren Sie das Programm neu und "
                             "wählen Sie dabei im Installationsprogramm die Installationsart \"Standardinstallation "
                             "auf Festplatte\".");
        break;
    case 400:
        i = QStringLiteral("Achtung Musterdaten (Hinweis 400)");
        c = QStringLiteral("Sie arbeiten zur Zeit mit der <b>Musterschule</b>. Verwenden Sie diese Datenbank nur zu "
                           "Übungszwecken.<br><br>Legen Sie vor der Eingabe von eigenen Schülerdaten eine neue "
                           "Schuldatenbank für Ihre eigene Schule an.<br><br>(Menüpunkt:  Datei>Schule auswählen>Neue "
                           "Schule...)");
        break;
    // The only notice that uses the argument: it is the name of the file that the program was
    // started with, escaped like the other inserted values.
    case 500:
        i = QStringLiteral("Hinweis \"Programm starten\"");
        c = QStringLiteral("Sie haben ") + MsgText(ZLProgName())
            + QStringLiteral(" durch Doppelklick auf die Datei \"") + MsgText(argument)
            + QStringLiteral("\" gestartet.<br><br>Das direkte Anzeigen von Zeugnisdateien auf diese Weise ist nicht "
                             "möglich.<br><br>Starten Sie das Programm immer durch Klick auf das Programmsymbol im "
                             "Startmenü oder Desktop<br><br>Die Daten aus Zeugnisdateien lassen sich dann im Programm "
                             "über die Funktion \"Austausch>Zeugnisdatei einlesen\" einlesen.");
        break;
    case 510:
        i = QStringLiteral("Kennwort ungültig");
        c = QStringLiteral("Sie haben ein ungültiges Administratorkennwort eingegeben und dürfen die gewünschte "
                           "Funktion nicht ausführen.<br><br>Bitte wenden Sie sich an den Administrator.");
        break;
    default:
        return false;
    }
    if (instruction)
        *instruction = i;
    if (content)
        *content = c;
    return true;
}

// An unknown number still closes the wait window and resets the cursor, but then shows nothing.
// Known ones appear with the warning icon, including those that are mere hints.
void ShowStatusNotice(int number, const QString &argument)
{
    if (gProg)
        gProg->HideWaitInfo();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QString instruction;
    QString content;
    if (StatusNoticeText(number, argument, &instruction, &content))
        ShowMessageDialog(nullptr, instruction, content, QStringLiteral("W"));
}

// ================================================================ window placement

void SaveWindowPlacement(QWidget *form, const QString &key)
{
    // A portable copy neither stores nor restores window positions, so it leaves no such entries
    // in its ini file.
    if (!form || !gProg || gProg->PPortableVersion)
        return;
    auto settings = gProg->OpenUserSettings();
    settings->beginGroup(key);
    // The entry is found again by key and object name, so a window needs a stable object name that
    // is unique within its key; two windows sharing both would overwrite each other's position.
    settings->setValue(form->objectName(), form->saveGeometry());
    settings->endGroup();
    os::syncPrivate(*settings);
}

void RestoreWindowPlacement(QWidget *form, const QString &key)
{
    if (!form || !gProg || gProg->PPortableVersion)
        return;
    {
        // The block closes the settings before the window is adjusted. On the first use there is
        // no entry, and the window keeps the geometry it was created with, which still passes
        // through the checks below.
        auto settings = gProg->OpenUserSettings();
        const QByteArray stored = settings->value(key + QLatin1Char('/') + form->objectName()).toByteArray();
        if (!stored.isEmpty())
            form->restoreGeometry(stored);
    }
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    QRect frame = form->geometry();
    // A position saved on a larger or since removed screen could leave the window out of reach. On
    // a screen 1920 wide, a left edge of -8 or 2500 becomes 0, while 1900 stays as it is.
    if (frame.left() < 0 || frame.left() > area.width())
        frame.moveLeft(0);
    if (frame.top() < 0 || frame.top() > area.height())
        frame.moveTop(0);
    form->setGeometry(frame);
    // A window under 50 pixels in either direction, wider than the screen or minimized would be
    // hard to use, so it is opened maximized instead. A width of 40 or, on a screen 1920 wide, of
    // 2000 leads here.
    if (frame.width() < 50 || frame.height() < 50 || frame.width() > area.width() || form->isMinimized()) {
        form->setGeometry(area);
        form->setWindowState(Qt::WindowMaximized);
    }
}
