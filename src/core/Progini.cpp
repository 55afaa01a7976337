/*
 * Moves settings between variables and their stores by means of two tables, each row tying a key
 * to a target variable and a default, and sets up the data and template folders. User keys go
 * through a QSettings store, database keys through gOptions. LoadDBSettings also keeps a snapshot
 * of the stored values; ReloadDBSettings and SaveDBSettings compare it with the variables to tell
 * a change made here from one made elsewhere. gProg must exist before either table is built.
 * SoundOn, gProg->ProgFarbID and UserSettings.Werkzeugleiste are targets in both tables, so
 * whichever set is loaded last decides them.
 */
#include "core/Progini.h"

#include "core/Data.h"
#include "core/ZLDatum.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLPasswordHash.h"
#include "core/ZLProg.h"
#include "platform/db/Error.h"
#include "platform/os/PrivateFiles.h"
#include "platform/formats/Zip.h"
#include "platform/os/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSettings>
#include <variant>
#include <vector>

TUserSettings UserSettings;
TDatabaseSettings DatabaseSettings;

namespace progini {

// Zeugnis is the one set unpacked at every call, so a sample form the user deleted comes back
// there. The other four are left alone as soon as their folder holds anything.
const TVorlagenArchiv VorlagenArchive[5] = {
    {"Zeugnis", "ZIP_Musterzeugnisse", "Musterzeugnisformulare konnten nicht angelegt werden", false},
    {"Klassenlisten", "ZIP_Klassenlisten", "Klassenlisten konnten nicht angelegt werden", true},
    {"Dokumentvorlagen", "ZIP_Dokumentvorlagen", "Dokumentvorlagen konnten nicht angelegt werden", true},
    {"Schullaufbahnempfehlung", "ZIP_Schullaufbahnempfehlung", nullptr, true},
    {"Bildschirmpraesentation Konferenz", "ZIP_Bildschirmpraesentation_Konferenz", nullptr, true},
};

} // namespace progini

namespace {

// The user store's dates are written in this form whatever Datumsformat the open database sets.
const QString DateFormat = QStringLiteral("dd.mm.yyyy");

// The user's store, read and written the way an ini file is: Booleans "1"/"0",
// integers in digits. Sections and keys are found whatever the case of their
// letters, and a write replaces every other spelling of the key, so a key
// written once in one case and read in another survives a restart.
class UserStore {
public:
    explicit UserStore(QSettings &settings) : s(settings) {}

    // The default stands in for a missing key only. An IndexSchueler stored as "" comes back as
    // "", the order by ID, while a missing one gives "ixKlasse".
    QString readString(const QString &section, const QString &key, const QString &def)
    {
        const QString path = find(section, key);
        if (path.isEmpty())
            return def;
        const QVariant v = s.value(path);
        // An unquoted "a, b" written by another tool comes back as a list.
        if (v.typeId() == QMetaType::QStringList)
            return v.toStringList().join(QStringLiteral(", "));
        return v.toString();
    }

    // A number decides first, so "0" is false and "1", "2" or "-1" are true; then the words true
    // and false count in any case. A missing key, an empty value or any other text gives the
    // default.
    bool readBool(const QString &section, const QString &key, bool def)
    {
        const QString text = readString(section, key, QString()).trimmed();
        bool ok = false;
        const int n = text.toInt(&ok);
        if (ok)
            return n != 0;
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return def;
    }

    // Text that is no whole number, such as "1.5", or one too large for an int gives the default.
    // The range is not checked here.
    int readInteger(const QString &section, const QString &key, int def)
    {
        bool ok = false;
        const int n = readString(section, key, QString()).trimmed().toInt(&ok);
        return ok ? n : def;
    }

    void write(const QString &section, const QString &key, const QString &value)
    {
        // The other spellings go before the new value is set. In a store that ignores case, such
        // as the Windows registry, removing them afterwards would take the new value along.
        for (const QString &group : s.childGroups()) {
            if (group.compare(section, Qt::CaseInsensitive) != 0)
                continue;
            s.beginGroup(group);
            const QStringList keys = s.childKeys();
            for (const QString &k : keys) {
                // Writing Programm/Sound removes "programm/Sound" and "Programm/sound" but passes
                // over the exact spelling, which setValue replaces below.
                if (k.compare(key, Qt::CaseInsensitive) == 0 && (group != section || k != key))
                    s.remove(k);
            }
            s.endGroup();
        }
        s.setValue(section + QLatin1Char('/') + key, value);
    }

private:
    // The stored "group/key" of a key, exact spelling first; empty when absent.
    QString find(const QString &section, const QString &key)
    {
        // The exact spelling must win: if both "Sound" and "sound" are stored, the search below
        // would return whichever is listed first.
        if (s.contains(section + QLatin1Char('/') + key))
            return section + QLatin1Char('/') + key;
        for (const QString &group : s.childGroups()) {
            if (group.compare(section, Qt::CaseInsensitive) != 0)
                continue;
            s.beginGroup(group);
            const QStringList keys = s.childKeys();
            // Closed before the search, because the early return below would otherwise leave the
            // group open and every later path would be taken relative to it.
            s.endGroup();
            for (const QString &k : keys) {
                if (k.compare(key, Qt::CaseInsensitive) == 0)
                    return group + QLatin1Char('/') + k;
            }
        }
        return QString();
    }

    // Only a reference, so the QSettings object must outlive the store and must have no group open
    // when a method is called.
    QSettings &s;
};

// Bits tested with &, so that a key can carry both; Both means that none is set. RegistryOnly
// holds for reading too: in a portable copy such a target keeps the value it had and does not get
// its default.
enum KeyFlag : unsigned {
    Both = 0,
    RegistryOnly = 1, // not kept in a portable copy
    NotWritten = 2,   // read only
};

using Target = std::variant<bool *, int *, QString *, QDateTime *>;

// Joins several lambdas into one visitor for std::visit. A type added to a variant without a
// matching lambda stops the build instead of being passed over at run time.
template <typename... F> struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

// One row of the user table. The target points at the live variable, so reading a key changes the
// program's state at once. The names are UTF-8, since one key contains an umlaut, and must be
// converted with fromUtf8.
struct UserKey {
    const char *section;
    const char *key;
    Target target;
    QVariant def;
    unsigned flags = Both;
};

// Every user key in writing order; Datenordner (an older name of DatenordnerA)
// is read on its own.
std::vector<UserKey> userKeys()
{
    // The table is built afresh at each call because it holds addresses inside the present gProg
    // object; it must not be kept beyond that object's life.
    TUserSettings &u = UserSettings;
    TZLProg &p = *gProg;
    return {
        {"Datei", "DO", &p.DataDirCode, QString(), RegistryOnly},
        {"Datei", "DatenordnerA", &p.FDataDirA, QString(), RegistryOnly},
        {"Datei", "Datenbank", &p.FDataBase, QString()},
        {"Datei", "Backupordner", &p.FBackupDir, QString(), RegistryOnly},
        {"Datei", "ExportPDFDir", &u.ExportPDFDir, QString(), NotWritten},
        {"Datei", "IndexSchueler", &u.IndexSchueler, QStringLiteral("ixKlasse")},
        {"Datei", "Textbausteinsammlung", &u.Textbausteinsammlung, 1},

        {"Programm", "ZLSDBSVR", &u.ZLSDBSVR, false},
        {"Programm", "Sound", &SoundOn, true},
        {"Programm", "Farbe", &p.ProgFarbID, 0},
        {"Programm", "HauptlisteEW", &u.HauptlisteEW, false},
        {"Programm", "AutoBackup", &p.AutoBackup, true},
        {"Programm", "DruckPSJ", &u.DruckPSJ, false},
        {"Programm", "DruckbereichAnzeigen", &u.DruckbereichAnzeigen, true},
        {"Programm", "FormularschutzAUS", &u.FormularschutzAUS, false},
        {"Programm", "Werkzeugleiste", &u.Werkzeugleiste, true, NotWritten},
        {"Programm", "ZensurentabelleZoom", &u.ZensurentabelleZoom, 1},
        {"Programm", "ZensurenuebersichtZoom", &u.ZensurenuebersichtZoom, 1},
        {"Programm", "SchulempfehlungZoom", &u.SchulempfehlungZoom, 1},
        {"Programm", "SGNotizenFontSize", &u.SGNotizenFontSize, 11},
        {"Programm", "VorzeugnisseVerbergenF", &u.VorzeugnisseVerbergenF, false},
        {"Programm", "ZTBZensurensprung", &u.ZTBZensurensprung, true},
        {"Programm", "ZTBNotenstufenFarbe", &u.ZTBNotenstufenFarbe, true},
        {"Programm", "ZTBVorzensur", &u.ZTBVorzensur, true},
        {"Programm", "ZensurenUebersichtD", &u.ZensurenuebersichtD, true},
        {"Programm", "ZensurenUebersichtD1D2D3", &u.ZensurenuebersichtD1D2D3, true},
        {"Programm", "ZensurenUebersichtDGS1", &u.ZensurenuebersichtDGS1, true},
        {"Programm", "ZensurenUebersichtDX", &u.ZensurenuebersichtDX, false},
        {"Programm", "ZensurenUebersichtEmpfehlung", &u.ZensurenuebersichtEmpfehlung, true},
        {"Programm", "DNotenImFormular", &u.DNotenImFormular, true},
        {"Programm", "FilterFormulare", &u.FilterFormulare, QString()},
        {"Programm", "WPT_SPC", &u.WPT_SPC, true},
        {"Programm", "ZFFeldauswahl", &u.ZFFeldauswahl, true},
        {"Programm", "FormularBMNoten", &u.FormularBMNoten, QString()},
        {"Programm", "DNotenAnzeige", &u.DNotenAnzeige, QStringLiteral("D")},

        {"Zeugnis", "Rechtschreibprüfung", &u.Rechtschreibpruefung, false},
        {"Zeugnis", "Absatz", &u.Absatz, false},
        {"Zeugnis", "Noten56Markieren", &u.Noten56Markieren, false},
        {"Zeugnis", "ZensurensprungMarkieren", &u.ZensurensprungMarkieren, false},
        {"Zeugnis", "Rahmen", &u.Rahmen, false},
        {"Zeugnis", "RahmenAbstand", &u.RahmenAbstand, 8},
        {"Zeugnis", "RahmenBreite", &u.RahmenBreite, 1},
        {"Zeugnis", "HintergrundbildBildschirm", &u.HintergrundbildBildschirm, true},
        {"Zeugnis", "Zensurentabelle", &u.Zensurentabelle, QString()},
        {"Zeugnis", "Zensurenuebersicht", &u.Zensurenuebersicht, QString()},
        {"Zeugnis", "Zensurenexport", &u.Zensurenexport, QString()},
        {"Zeugnis", "MarkAktuellesFeld", &u.MarkAktuellesFeld, true},

        {"SLE", "Auswahlformular", &u.Auswahlformular, QStringLiteral("F3b Schullaufbahnempfehlung.wdv")},
        {"SLE", "Formularkopf", &u.Formularkopf, false},

        // Last, so that a portable copy's ini ends with them as before.
        {"Programm", "DatumLS", &p.DatumLastProgStart, QVariant()},
        {"Programm", "DatumLUCHK", &p.DatumLastUpdateCheck, QVariant()},
        {"Programm", "UpdateCheck", &p.AutoUpdateCheck, false},
    };
}

// The type of the target chooses how the text is read and how the default is converted, so a
// default in the table must suit its target.
void readKey(UserStore &store, const UserKey &k)
{
    const QString section = QString::fromUtf8(k.section);
    const QString key = QString::fromUtf8(k.key);
    std::visit(Overloaded{
                   [&](bool *t) { *t = store.readBool(section, key, k.def.toBool()); },
                   [&](int *t) { *t = store.readInteger(section, key, k.def.toInt()); },
                   [&](QString *t) { *t = store.readString(section, key, k.def.toString()); },
                   [&](QDateTime *t) {
                       // A date ignores the table's default: a missing or unreadable one becomes
                       // an invalid QDateTime, a valid one starts at midnight.
                       const QDate day = StrToDateDef(store.readString(section, key, QString()));
                       *t = day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
                   },
               },
               k.target);
}

QString keyText(const UserKey &k)
{
    // The day of saving is written, not the value held. DatumLastProgStart therefore keeps the
    // date loaded at the start for the whole run, and the new date is seen at the next loading.
    if (qstrcmp(k.key, "DatumLS") == 0)
        return DateToStrDef(os::Clock::today(), DateFormat);
    return std::visit(
        Overloaded{
            [](bool *t) { return *t ? QStringLiteral("1") : QStringLiteral("0"); },
            [](int *t) { return QString::number(*t); },
            [](QString *t) { return *t; },
            [](QDateTime *t) { return t->isValid() ? DateToStrDef(t->date(), DateFormat) : QString(); },
        },
        k.target);
}

// Trims and turns backslashes round first, so " D:\Schule\Daten " reaches IncludePathDelimiter as
// "D:/Schule/Daten". LoadProgSettings tests the result for emptiness, so an empty folder has to
// come out empty.
QString withDelimiter(const QString &folder)
{
    QString f = folder.trimmed();
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return IncludePathDelimiter(f);
}

} // namespace

void SetProofDir()
{
    gProg->FProofDir = gProg->ProgDir();
}

// Settles the data folder in steps, each overriding the one before: the stored code, the portable
// copy's own folder, the folder named in the setup ini, the common folder. Only then is the folder
// checked and, if need be, replaced by the default one. Changing the order changes which source
// wins.
bool LoadProgSettings()
{
    gProg->ReadOnly = false;
    const bool portable = gProg->PPortableVersion;
    bool readable = true;
    {
        // A portable copy keeps everything in its own ini and never touches the
        // host user's store.
        std::unique_ptr<QSettings> settings = gProg->OpenUserSettings();
        // A store in error does not end the loading: the keys are still read, falling back to
        // their defaults, and the data folder is still settled. The caller learns of the error
        // from the return value alone.
        readable = settings->status() == QSettings::NoError;
        UserStore store(*settings);
        for (const UserKey &k : userKeys()) {
            if (portable && (k.flags & RegistryOnly))
                continue;
            readKey(store, k);
        }
        // The older key counts only for code A, the one code that uses FDataDirA, and only if the
        // newer key gave nothing. It is read before withDelimiter runs below, so both get the same
        // form.
        if (!portable && gProg->DataDirCode == QLatin1String("A") && gProg->FDataDirA.isEmpty())
            gProg->FDataDirA =
                store.readString(QStringLiteral("Datei"), QStringLiteral("Datenordner"), QString());
    }
    // Kept for the settings dialog, never taken over at loading.
    UserSettings.Absatz = false;
    // A stored choice with this prefix is dropped, and the next save writes the empty value in its
    // place.
    if (UserSettings.Zensurentabelle.left(8) == QLatin1String("Zeugnis:"))
        UserSettings.Zensurentabelle.clear();
    gProg->FDataDirA = withDelimiter(gProg->FDataDirA);
    gProg->SetBackupDir(portable ? QString() : withDelimiter(gProg->FBackupDir));

    // DataDirCode is not read in a portable copy, so it is set here. The folder is created now so
    // that it is there before CheckDataDir looks at it.
    if (portable) {
        gProg->DataDirCode = QStringLiteral("P");
        gProg->FDataDir = gProg->ProgDir() + QStringLiteral("Daten/");
        ForceDirectoriesSafe(gProg->FDataDir);
    }

    // This folder overrides the user's choice and even the portable copy's. Outside a portable
    // copy the next save also stores it as the user's own, since code and folder are both
    // replaced.
    const QString vorgabe =
        ReadIniValue(gProg->ProgSetupIniFile(), QStringLiteral("SETUP"), QStringLiteral("DatenordnerVorgabe"));
    if (!vorgabe.trimmed().isEmpty()) {
        gProg->DataDirCode = QStringLiteral("A");
        gProg->FDataDirA = withDelimiter(vorgabe);
    }

    // Empty or S stands for the default folder, P for Daten in the program folder, E for a folder
    // in the user's documents, A for the folder in FDataDirA. Any other code leaves FDataDir as it
    // was.
    const QString code = gProg->DataDirCode;
    if (code.isEmpty() || code == QLatin1String("S"))
        gProg->FDataDir = withDelimiter(gProg->DefaultDataDir());
    else if (code == QLatin1String("P"))
        gProg->FDataDir = gProg->ProgDir() + QStringLiteral("Daten/");
    else if (code == QLatin1String("E"))
        gProg->FDataDir = withDelimiter(JoinPath(GetMyDocumentsDir(), gProg->PName));
    else if (code == QLatin1String("A"))
        // Without a chosen folder the data would land in the root folder.
        gProg->FDataDir =
            gProg->FDataDirA.isEmpty() ? withDelimiter(gProg->DefaultDataDir()) : gProg->FDataDirA;

    // A common folder that does not exist is ignored and the choice made above stands. One that
    // exists replaces code and FDataDirA as well, so the next save stores it.
    const QString common = gProg->DataDirCommon();
    if (!common.trimmed().isEmpty() && QFileInfo(withDelimiter(common)).isDir()) {
        gProg->FDataDir = withDelimiter(common);
        gProg->FDataDirA = gProg->FDataDir;
        gProg->DataDirCode = QStringLiteral("A");
    }

    if (!gProg->CheckDataDir(true)) {
        // The chosen folder stays stored; this run works in the default folder.
        const QString fallback = withDelimiter(gProg->DefaultDataDir());
        // A second check is of use only for a different folder. DataDirCode and FDataDirA are not
        // touched, which is what keeps the user's choice for the next save.
        if (fallback != gProg->DataDir()) {
            gProg->FDataDir = fallback;
            gProg->CheckDataDir(false);
        }
    }
    // Taken after the fallback, so that it names the folder this run really works in.
    gProg->FADir = gProg->DataDir();
    // The last database must be a folder right inside the data folder.
    const QString dbFolder = SafeFilePath(gProg->DataDir(), gProg->FDataBase);
    // The name is looked up in the folder finally settled on. After a fallback, a database that
    // exists only in the chosen folder is therefore cleared here, and the next save stores the
    // empty name.
    if (gProg->FDataBase.isEmpty() || dbFolder.isEmpty() || !QFileInfo(dbFolder).isDir())
        gProg->FDataBase.clear();
    return readable;
}

// Writes every permitted key whether it changed or not, unlike SaveDBSettings. Keys marked
// NotWritten keep what the store holds.
bool SaveProgSettings()
{
    const bool portable = gProg->PPortableVersion;
    std::unique_ptr<QSettings> settings = gProg->OpenUserSettings();
    UserStore store(*settings);
    for (const UserKey &k : userKeys()) {
        if ((k.flags & NotWritten) || (portable && (k.flags & RegistryOnly)))
            continue;
        store.write(QString::fromUtf8(k.section), QString::fromUtf8(k.key), keyText(k));
    }
    const bool written = os::syncPrivate(*settings);
    // A portable copy on a stick that is write-protected goes on without its settings.
    return portable || written;
}

namespace {

// A missing, unreadable or empty resource all give an empty array, which unpackSamples treats as
// failure.
QByteArray resourceData(const QString &name)
{
    QFile f(FindDataResource(name));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Unpacks a built-in archive straight from memory into the template folder;
// files the user already has stay as they are.
bool unpackSamples(const QString &resource, const QString &templateDir)
{
    const QByteArray data = resourceData(resource);
    formats::ZipReader zip;
    if (data.isEmpty() || !zip.openData(data))
        return false;
    return zip.extractAll(templateDir, formats::ExistingFiles::Skip).ok;
}

} // namespace

// False comes only from an empty template path or a parent folder that cannot be created or
// written to. A set that fails is at most reported, and the next one still has its turn.
bool CreateVorlagenOrdner()
{
    const QString dir = gProg->TemplateDir();
    if (dir.isEmpty())
        return false;
    const QString parent = GetParentDir(dir);
    if (!ForceDirectoriesSafe(parent)) {
        ShowPlainMessage(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
                             .arg(QDir::toNativeSeparators(parent)));
        return false;
    }
    if (!CheckWriteAccess(parent, true))
        return false;
    ForceDirectoriesSafe(dir);
    ForceDirectoriesSafe(dir + QStringLiteral("Eigene Zeugnisformulare"));
    for (const progini::TVorlagenArchiv &a : progini::VorlagenArchive) {
        const QString folder = dir + QString::fromUtf8(a.Folder);
        // Asked before the folder is created. Samples the user deleted stay deleted as long as
        // something else is left in the folder.
        if (a.OnlyWhenEmpty && QFileInfo(folder).isDir() && !IsFolderEmpty(folder))
            continue;
        if (!ForceDirectoriesSafe(folder))
            continue;
        // Unpacks into the template folder, not into the set's own one, so the paths inside the
        // archive decide where the files land.
        if (!unpackSamples(QString::fromUtf8(a.Resource), dir) && a.ErrorMessage)
            ShowPlainMessage(QString::fromUtf8(a.ErrorMessage));
    }
    return true;
}

// ---------------------------------------------------------------- database settings

namespace {

// The counterpart of UserKey for the database. It has no date type; the one date written,
// DATEI/Datum, is handled by SaveDBSettings itself.
struct DBKey {
    const char *category;
    const char *key;
    std::variant<bool *, int *, QString *> target;
    QVariant def;
};

// Every database key but DATEI (password, date) and the picture, in writing order.
std::vector<DBKey> dbKeys()
{
    TDatabaseSettings &d = DatabaseSettings;
    // A fresh object supplies the defaults of the print rules, so they need not be repeated here
    // and cannot drift from those of the struct.
    const TDruckeinstellungen vorgabe;
    return {
        {"PROGRAMM", "Sound", &SoundOn, true},
        {"PROGRAMM", "Farbmuster", &gProg->ProgFarbID, 0},
        {"PROGRAMM", "DatenaustauschAUS", &d.DatenaustauschAUS, false},
        {"PROGRAMM", "FormularBearbeitenAUS", &d.FormularBearbeitenAUS, false},
        {"PROGRAMM", "FehlzeitenVWAUS", &d.FehlzeitenVWAUS, false},
        {"PROGRAMM", "SchulempfehlungAUS", &d.SchulempfehlungAUS, false},
        {"PROGRAMM", "NotensammlungAUS", &d.NotensammlungAUS, false},
        {"PROGRAMM", "SchuelerRO", &d.SchuelerRO, false},
        {"PROGRAMM", "Werkzeugleiste", &UserSettings.Werkzeugleiste, true},
        {"PROGRAMM", "Datumsformat", &d.Datumsformat, QStringLiteral("dd.mm.yyyy")},
        {"PROGRAMM", "ZTBEinzelfachSpeichern", &d.ZTBEinzelfachSpeichern, true},
        {"ZEUGNIS", "AVSVStufenFormat", &d.AVSVStufenFormat, 3},
        {"ZEUGNIS", "EntwertungLeerfelder", &d.EntwertungLeerfelder, vorgabe.EntwertungLeerfelder},
        {"ZEUGNIS", "Entwertungszeichen", &d.Entwertungszeichen, vorgabe.Entwertungszeichen},
        {"ZEUGNIS", "EntwertungszeichenText", &d.EntwertungszeichenText, vorgabe.EntwertungszeichenText},
        {"ZEUGNIS", "EntwertungszeichenNote", &d.EntwertungszeichenNote, vorgabe.EntwertungszeichenNote},
        {"ZEUGNIS", "NotenAlsText", &d.NotenAlsText, vorgabe.NotenAlsText},
        {"ZEUGNIS", "NotenAlsTextABZeugnis", &d.NotenAlsTextABZeugnis, vorgabe.NotenAlsTextABZeugnis},
        {"ZEUGNIS", "DNotenAlsText", &d.DNotenAlsText, vorgabe.DNotenAlsText},
        {"ZEUGNIS", "ATextEndeZeichen", &d.ATextEndeZeichen, vorgabe.ATextEndeZeichen},
        {"ZEUGNIS", "ATextEndeZeichenStr", &d.ATextEndeZeichenStr, vorgabe.ATextEndeZeichenStr},
        {"ZEUGNIS", "EigenerZeugniskopf", &d.EigenerZeugniskopf, false},
        {"ZEUGNIS", "OhneZeugniskopfSpeichern", &d.OhneZeugniskopfSpeichern, false},
        {"ZEUGNIS", "HintergrundbildX", &d.HintergrundbildX, 0},
        {"ZEUGNIS", "HintergrundbildY", &d.HintergrundbildY, 0},
        {"ZEUGNIS", "HintergrundbildB", &d.HintergrundbildB, 0},
        {"ZEUGNIS", "HintergrundbildH", &d.HintergrundbildH, 0},
    };
}

// Gives names like "PROGRAMM/Sound", under which the snapshot keeps its values.
QString keyName(const DBKey &k)
{
    return QString::fromUtf8(k.category) + QLatin1Char('/') + QString::fromUtf8(k.key);
}

// The variant carries the target's own type, as the one from storedValue does, so comparing the
// two compares like with like.
QVariant heldValue(const DBKey &k)
{
    return std::visit([](auto *t) { return QVariant(*t); }, k.target);
}

void holdValue(const DBKey &k, const QVariant &v)
{
    std::visit(Overloaded{
                   [&](bool *t) { *t = v.toBool(); },
                   [&](int *t) { *t = v.toInt(); },
                   [&](QString *t) { *t = v.toString(); },
               },
               k.target);
}

// A missing key yields its default, and LoadDBSettings enters that in the snapshot as if it were
// stored. With AVSVStufenFormat missing, the snapshot holds 3: a save writes nothing while the
// value is 3, and writes it once it is 4.
QVariant storedValue(const DBKey &k)
{
    const QString category = QString::fromUtf8(k.category);
    const QString key = QString::fromUtf8(k.key);
    return std::visit(Overloaded{
                          [&](bool *) { return QVariant(gOptions->ReadDBBool(category, key, k.def.toBool())); },
                          [&](int *) { return QVariant(gOptions->ReadDBInteger(category, key, k.def.toInt())); },
                          [&](QString *) { return QVariant(gOptions->ReadDBString(category, key, k.def.toString())); },
                      },
                      k.target);
}

// Has the form keyName gives, but the password is not in dbKeys, so the loops over that table pass
// it by and each function handles it separately.
const QLatin1String kPWAdminKey("DATEI/PWAdmin");

// The database settings as last read from or written to the database: several
// machines share them, so only what was changed here is written back.
QHash<QString, QVariant> &dbSettingsAsStored()
{
    // One map for the whole process, not one for each database; LoadDBSettings empties it before
    // filling it again.
    static QHash<QString, QVariant> values;
    return values;
}

// Tied to a scope so that the cursor is restored on every way out, an exception included. Override
// cursors are stacked, so each one set needs exactly one restore.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

void LoadDBSettings()
{
    // The password file's administrator password stands until the database
    // names one of its own.
    gProg->PWLoad();
    // Every key at opening: one statement per category, not one per key.
    const std::vector<DBKey> keys = dbKeys();
    // DATEI is put in by hand because only the password is read from it and no row of the table
    // names it. The list ends up as DATEI, PROGRAMM, ZEUGNIS.
    QStringList categories{QStringLiteral("DATEI")};
    for (const DBKey &k : keys)
        if (const QString category = QString::fromUtf8(k.category); !categories.contains(category))
            categories << category;
    // Held in a named variable so that it lives until the end of the function, beyond all the
    // reads below.
    const TZLOptions::Vorab vorab = gOptions->VorabLesen(categories);
    gProg->PWAdmin =
        gOptions->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), gProg->PWAdmin);
    QHash<QString, QVariant> &stored = dbSettingsAsStored();
    stored.clear();
    // A password that came from the password file is entered too. An unchanged hash from there is
    // therefore not copied into the database by the next save.
    stored.insert(kPWAdminKey, gProg->PWAdmin);
    for (const DBKey &k : keys) {
        holdValue(k, storedValue(k));
        stored.insert(keyName(k), heldValue(k));
    }
    DateFormatText = DatabaseSettings.Datumsformat;
    // Cleared first, so that without a run folder the picture of a database opened earlier does
    // not remain.
    DatabaseSettings.HintergrundbildDatei.clear();
    if (const QString ordner = ZLRunDir(); !ordner.isEmpty())
        DatabaseSettings.HintergrundbildDatei =
            gOptions->ReadDBBLBToFile(QStringLiteral("ZEUGNIS"), QStringLiteral("Hintergrundbild"),
                                      QStringLiteral("ZLS_KV7_Hintergrundbild.xxx"), ordner);
}

// Compares three values for each key. Say the snapshot has HintergrundbildX at 0 and the database
// now holds 9: if the variable is still 0, variable and snapshot both become 9; if it was set to 5
// here, both stay as they are and the next save writes 5.
void ReloadDBSettings()
{
    // A value changed here and not yet written stays; every other one is taken as stored now.
    QHash<QString, QVariant> &stored = dbSettingsAsStored();
    // Read with an empty default, since an empty answer means the database names no password and
    // the present one must stay.
    const QString pw = gOptions->ReadDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), QString());
    if (!pw.isEmpty() && gProg->PWAdmin == stored.value(kPWAdminKey).toString()) {
        gProg->PWAdmin = pw;
        stored.insert(kPWAdminKey, pw);
    }
    for (const DBKey &k : dbKeys()) {
        const auto it = stored.constFind(keyName(k));
        if (it != stored.cend() && heldValue(k) != it.value())
            continue;
        const QVariant now = storedValue(k);
        holdValue(k, now);
        stored.insert(keyName(k), now);
    }
    DateFormatText = DatabaseSettings.Datumsformat;
}
void UpgradePWAdminHash(TZLProg &prog, const QString &typed)
{
    const QString old = prog.PWAdmin;
    if (prog.DBOpen && gOptions && !prog.ReadOnly) {
        try {
            const QString category = QStringLiteral("DATEI");
            const QString key = QStringLiteral("PWAdmin");
            // The database is changed only if it holds the very value being replaced. If it holds
            // another or none, the old value is looked for in the password file below.
            if (gOptions->ReadDBString(category, key, QString()) == old) {
                const QString fresh = zlpassword::HashPassword(typed);
                gOptions->WriteDBString(category, key, fresh);
                // Set after the write, so a database error leaves the old value in memory,
                // matching what is stored.
                prog.PWAdmin = fresh;
                return;
            }
        } catch (const db::Error &) {
            return;  // tried again at the next entry
        }
    }
    UpgradePasswordFileHash(prog, QStringLiteral("PWAdmin"), prog.PWAdmin, typed);
}

QHash<QString, QVariant> DBSettingsStoredState()
{
    // Returns a copy, so saves made afterwards do not alter the state the caller is keeping.
    return dbSettingsAsStored();
}

void RestoreDBSettingsStoredState(const QHash<QString, QVariant> &state)
{
    // Only the snapshot goes back; the variables keep their values. The difference this leaves is
    // what makes the next save write them again.
    dbSettingsAsStored() = state;
}

void SaveDBSettings()
{
    WaitCursor wait;
    QHash<QString, QVariant> &stored = dbSettingsAsStored();
    // Written at every save, even when no setting has changed.
    gOptions->WriteDBDateTime(QStringLiteral("DATEI"), QStringLiteral("Datum"), os::Clock::now());
    // Stored only as a salted hash; an old clear-text value is hashed on the way.
    QString pw = gProg->PWAdmin;
    // An empty password stays empty and is not hashed, so it can still be told apart from one that
    // is set.
    const bool klartext = !pw.isEmpty() && !zlpassword::IsPasswordHash(pw);
    if (klartext) {
        pw = zlpassword::HashPassword(pw);
        gProg->PWAdmin = pw;
    }
    // Only what was changed on this machine: another machine's settings stay.
    if (klartext || !stored.contains(kPWAdminKey) || pw != stored.value(kPWAdminKey).toString()) {
        gOptions->WriteDBString(QStringLiteral("DATEI"), QStringLiteral("PWAdmin"), pw);
        stored.insert(kPWAdminKey, pw);
    }
    for (const DBKey &k : dbKeys()) {
        // Compared with the snapshot, not with the database. A value another machine has stored
        // since is overwritten only if the same key was changed here.
        const QVariant value = heldValue(k);
        const auto it = stored.constFind(keyName(k));
        if (it != stored.cend() && it.value() == value)
            continue;
        const QString category = QString::fromUtf8(k.category);
        const QString key = QString::fromUtf8(k.key);
        std::visit(Overloaded{
                       [&](bool *t) { gOptions->WriteDBBool(category, key, *t); },
                       [&](int *t) { gOptions->WriteDBInteger(category, key, *t); },
                       [&](QString *t) { gOptions->WriteDBString(category, key, *t); },
                   },
                   k.target);
        // Entered after the write: should the write throw, this key still counts as changed and a
        // later save tries it again.
        stored.insert(keyName(k), value);
    }
}
