/*
 * Parses a finished PDF into its objects and a flat list of its pages, and composes new PDFs from
 * pages of such sources. PdfSource follows the cross-reference table, reads the objects listed as
 * in use and walks the page tree, giving every page what it inherits. PdfComposer copies a page
 * under new object numbers together with the objects it refers to, directly or through others, and
 * sends the bytes to the device at the end of each addPage(). The catalog, page tree and
 * cross-reference table need the final numbers and offsets, so finish() writes them after the last
 * page. A source has to live only while addPage() runs, as the queue of pointers into it is
 * emptied before the call returns.
 */
#include "platform/formats/PdfPages.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QHash>
#include <QPair>
#include <QSet>

#include <atomic>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

namespace formats {

// The reader's own types; named, as the classes of the header hold them.
namespace pdfobjects {

// Deeper nesting than this is no file of a PDF writer but a trap for the stack.
constexpr int kMaxDepth = 64;
// The largest object number a PDF may use.
constexpr qint64 kMaxObjects = 8388607;

// One parsed PDF value. Atoms keep their bytes as written, so a name still has its slash and keys
// are looked up as "/Length", not "Length".
struct Value {
    enum Type : quint8 { Null, Atom, Ref, Array, Dict };
    Type type = Null;
    QByteArray atom;          // a number, name, string or keyword as written
    int num = 0;              // the object a reference points to
    std::vector<Value> items; // an array's elements; a dictionary's keys and values in turn

    // The result points into items and holds only until the dictionary changes. Anything but a
    // dictionary gives nullptr, so callers can ask without testing the type first.
    const Value *get(const char *key) const
    {
        if (type != Dict)
            return nullptr;
        for (size_t i = 0; i + 1 < items.size(); i += 2) {
            if (items[i].atom == key)
                return &items[i + 1];
        }
        return nullptr;
    }
    void remove(const char *key)
    {
        for (size_t i = 0; i + 1 < items.size(); i += 2) {
            if (items[i].atom == key) {
                items.erase(items.begin() + qsizetype(i), items.begin() + qsizetype(i) + 2);
                return;
            }
        }
    }
    // An existing entry is taken out first, so the new one ends up last, whatever its place was
    // before.
    void set(const char *key, Value value)
    {
        remove(key);
        Value k;
        k.type = Atom;
        k.atom = key;
        items.push_back(std::move(k));
        items.push_back(std::move(value));
    }
};

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    // strchr() also finds the terminating zero of its text, so without the first test a zero byte
    // would count as a delimiter.
    return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr;
}

// Accepts plain digits only: "-1" and "1.5" are refused and stay atoms. Eighteen digits always fit
// a qint64, so the conversion cannot overflow, and as no result is negative callers need to check
// upper bounds only. On false, *value is untouched.
bool isNumber(const QByteArray &token, qint64 *value)
{
    if (token.isEmpty() || token.size() > 18)
        return false;
    for (char c : token) {
        if (c < '0' || c > '9')
            return false;
    }
    *value = token.toLongLong();
    return true;
}

// Reads the objects of a PDF from its bytes.
class Lexer {
public:
    // Holds a bare pointer into the bytes, so they must outlive the lexer and stay unchanged while
    // it is used.
    Lexer(const QByteArray &data, qsizetype pos) : s(data.constData()), n(data.size()), p(pos) {}

    qsizetype pos() const { return p; }
    void setPos(qsizetype pos) { p = pos; }
    bool atEnd() const { return p >= n; }
    char peek() const { return p < n ? s[p] : '\0'; }

    // A comment counts as white space. The inner loop stops at the line end, which the next round
    // skips as an ordinary white character.
    void skipWhite()
    {
        while (p < n) {
            if (isWhite(s[p])) {
                ++p;
            } else if (s[p] == '%') {
                while (p < n && s[p] != '\n' && s[p] != '\r')
                    ++p;
            } else {
                break;
            }
        }
    }

    // Ends before the next delimiter, so "12/Name" gives "12". When a delimiter or the end comes
    // first, the result is empty and the position stays there.
    QByteArray token()
    {
        skipWhite();
        const qsizetype begin = p;
        while (p < n && !isWhite(s[p]) && !isDelimiter(s[p]))
            ++p;
        return QByteArray(s + begin, p - begin);
    }

    // The token is consumed even when it is no number; a caller that wants to try something else
    // has to save the position first.
    bool number(qint64 *value) { return isNumber(token(), value); }

    // Reads one value and calls itself for the parts of arrays and dictionaries. v must be fresh,
    // as items are appended to it. On true the position is right behind the value; on false
    // neither the position nor v is of use.
    bool value(Value &v, int depth)
    {
        skipWhite();
        if (p >= n || depth > kMaxDepth)
            return false;
        const qsizetype begin = p;
        const char c = s[p];
        if (c == '/') {
            ++p;
            while (p < n && !isWhite(s[p]) && !isDelimiter(s[p]))
                ++p;
            return atom(v, begin);
        }
        if (c == '(') {
            // Brackets may nest inside a string: for "(a(b)c)" the count goes 1, 2, 1, 0 and the
            // string ends at the last one. A character after a backslash is jumped over, so "\)"
            // does not close anything.
            int open = 0;
            for (; p < n; ++p) {
                if (s[p] == '\\') {
                    ++p;
                } else if (s[p] == '(') {
                    ++open;
                } else if (s[p] == ')' && --open == 0) {
                    ++p;
                    return atom(v, begin);
                }
            }
            return false;
        }
        // Has to come before the test for a single "<", which would take a dictionary for a hex
        // string.
        if (c == '<' && p + 1 < n && s[p + 1] == '<') {
            p += 2;
            v.type = Value::Dict;
            for (;;) {
                skipWhite();
                if (p + 1 < n && s[p] == '>' && s[p + 1] == '>') {
                    p += 2;
                    return true;
                }
                Value key, item;
                // A key must be a name; the test for "/" keeps numbers, strings and nested values
                // from being stored as one.
                if (peek() != '/' || !value(key, depth + 1) || !value(item, depth + 1))
                    return false;
                v.items.push_back(std::move(key));
                v.items.push_back(std::move(item));
            }
        }
        if (c == '<') {
            while (p < n && s[p] != '>')
                ++p;
            if (p >= n)
                return false;
            ++p;
            return atom(v, begin);
        }
        if (c == '[') {
            ++p;
            v.type = Value::Array;
            for (;;) {
                skipWhite();
                if (peek() == ']') {
                    ++p;
                    return true;
                }
                Value item;
                if (!value(item, depth + 1))
                    return false;
                v.items.push_back(std::move(item));
            }
        }
        // What is left here are closing brackets and braces, which begin no value. Refusing them
        // also means that the token below is never empty.
        if (isDelimiter(c))
            return false;
        const QByteArray t = token();
        qint64 num = 0, gen = 0;
        if (isNumber(t, &num)) {
            // "12 0 R" is a reference.
            const qsizetype after = p;
            // Two numbers and a lone "R" make a reference. In "[1 2 3]" the 2 is read as a
            // possible generation, no "R" follows, and the position goes back to just behind the
            // 1, so that 2 becomes an element of its own.
            if (number(&gen)) {
                skipWhite();
                // The "R" must stand alone: a longer word that merely begins with it does not make
                // a reference.
                if (p < n && s[p] == 'R' && (p + 1 >= n || isWhite(s[p + 1]) || isDelimiter(s[p + 1]))) {
                    ++p;
                    // The limit also keeps the number within an int for the cast below.
                    if (num > kMaxObjects)
                        return false;
                    v.type = Value::Ref;
                    v.num = int(num);
                    return true;
                }
            }
            p = after;
        }
        if (t == "null") {
            v.type = Value::Null;
            return true;
        }
        return atom(v, begin);
    }

private:
    // Takes the bytes from begin up to the current position, so the caller must have moved behind
    // the value first.
    bool atom(Value &v, qsizetype begin)
    {
        v.type = Value::Atom;
        v.atom = QByteArray(s + begin, p - begin).trimmed();
        return true;
    }

    const char *s;
    qsizetype n;
    qsizetype p;
};

// A streamStart of -1 means that the object has no stream. The length stays 0 until readStream()
// has checked it.
struct Object {
    Value value;
    qsizetype streamStart = -1; // the stream's data, when the object has one
    qsizetype streamLength = 0;
};

struct Page {
    int num = 0;
    Value dict; // without its parent, with what it inherits from the page tree
};

// What a page inherits from the nodes above it when it does not say it itself.
const char *const kInherited[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

// What a new file keeps of a catalog; the rest (outlines, names, forms) speaks of
// pages that may not be in it.
const char *const kCatalogKept[] = {"/Metadata", "/OutputIntents", "/Lang", "/MarkInfo", "/ViewerPreferences",
                                    "/PageLayout", "/PageMode"};

// The reason is put into a full sentence. Throughout the reader a text like this means failure and
// an empty text means success.
QString damaged(const QString &what)
{
    return QStringLiteral("Die PDF-Datei kann nicht gelesen werden: %1.").arg(what);
}

} // namespace pdfobjects

using namespace pdfobjects;

// Tells the sources of a composed file apart: one source may follow another at
// the same address once the first is gone.
std::atomic<quint64> gSourceSerial{0};

// Streams are kept as positions in data, not as copies, so data must stay as long as the objects
// do.
struct PdfSource::Private {
    const quint64 serial = ++gSourceSerial;
    QByteArray data;
    std::unordered_map<int, Object> objects;
    Value trailer;
    std::vector<Page> pages;
    QSet<int> pageObjects;
    QSet<int> treeNodes;

    const Object *object(int num) const
    {
        const auto it = objects.find(num);
        return it == objects.end() ? nullptr : &it->second;
    }

    QString read();
    QString readObject(int num, qsizetype offset);
    QString readStream(int num, Object &object);
    bool walk(int num, std::vector<std::pair<const char *, const Value *>> inherited, int depth, QSet<int> &seen);
};

// The steps build on each other: the table gives the offsets, the offsets give the objects, and
// only with all objects known can stream lengths and the page tree be followed. The first problem
// ends the reading.
QString PdfSource::Private::read()
{
    if (!data.startsWith("%PDF-"))
        return damaged(QStringLiteral("Sie ist keine PDF-Datei"));
    const qsizetype startxref = data.lastIndexOf("startxref");
    qint64 xref = -1;
    // The offset follows the keyword, which is nine characters long. It is never negative, so only
    // the end of the file has to be tested.
    if (startxref < 0 || !Lexer(data, startxref + 9).number(&xref) || xref >= data.size())
        return damaged(QStringLiteral("Die Querverweistabelle fehlt"));
    Lexer x(data, xref);
    if (x.token() != "xref")
        return damaged(QStringLiteral("Die Querverweistabelle hat einen unbekannten Aufbau"));
    std::vector<std::pair<int, qint64>> offsets;
    for (;;) {
        // A section begins with two numbers, the trailer with a word. The word is read to tell
        // them apart, and for a section the position is set back so that its first number is read
        // again.
        const qsizetype section = x.pos();
        const QByteArray word = x.token();
        if (word == "trailer")
            break;
        x.setPos(section);
        // A section "3 2" describes objects 3 and 4. The sum is tested before the count is
        // multiplied by 20, so that product stays small.
        qint64 first = 0, count = 0;
        // Every entry takes 20 bytes: a count beyond the file is no table.
        if (!x.number(&first) || !x.number(&count) || first + count > kMaxObjects + 1 ||
            count * 20 > data.size() - x.pos())
            return damaged(QStringLiteral("Die Querverweistabelle ist besch\u00E4digt"));
        for (qint64 i = 0; i < count; ++i) {
            qint64 offset = 0, generation = 0;
            const bool ok = x.number(&offset) && x.number(&generation);
            const QByteArray kind = x.token();
            if (!ok || (kind != "n" && kind != "f"))
                return damaged(QStringLiteral("Die Querverweistabelle ist besch\u00E4digt"));
            // Free entries hold no object, and number 0 is never one. "0000000017 00000 n" as the
            // first entry of section "3 2" records object 3 at offset 17.
            if (kind == "n" && i + first > 0)
                offsets.emplace_back(int(first + i), offset);
        }
    }
    if (!x.value(trailer, 0) || trailer.type != Value::Dict)
        return damaged(QStringLiteral("Der Dateiabschluss ist besch\u00E4digt"));
    // A file changed by appending has a second table; the program's own files never do.
    if (trailer.get("/Prev") || trailer.get("/XRefStm"))
        return damaged(QStringLiteral("Sie wurde nachtr\u00E4glich ge\u00E4ndert"));
    objects.reserve(offsets.size());
    for (const auto &[num, offset] : offsets) {
        const QString error = readObject(num, offset);
        if (!error.isEmpty())
            return error;
    }
    // A second pass, because the length of a stream may be an object that stands later in the
    // table than the stream itself.
    for (auto &[num, object] : objects) {
        if (object.streamStart >= 0) {
            const QString error = readStream(num, object);
            if (!error.isEmpty())
                return error;
        }
    }
    // PdfComposer's start() relies on this check and follows "/Root" without testing it again.
    const Value *root = trailer.get("/Root");
    const Object *catalog = root && root->type == Value::Ref ? object(root->num) : nullptr;
    const Value *tree = catalog ? catalog->value.get("/Pages") : nullptr;
    QSet<int> seen;
    if (!tree || tree->type != Value::Ref || !walk(tree->num, {}, 0, seen))
        return damaged(QStringLiteral("Das Seitenverzeichnis ist besch\u00E4digt"));
    return QString();
}

// The object must carry the number the table gives it; an offset that leads to another object is
// refused. Offset 0 is refused too, as the file's header stands there.
QString PdfSource::Private::readObject(int num, qsizetype offset)
{
    const QString error = damaged(QStringLiteral("Objekt %1 ist besch\u00E4digt").arg(num));
    if (offset <= 0 || offset >= data.size())
        return error;
    Lexer o(data, offset);
    qint64 number = -1, generation = -1;
    if (!o.number(&number) || number != num || !o.number(&generation) || o.token() != "obj")
        return error;
    Object object;
    if (!o.value(object.value, 0))
        return error;
    const qsizetype after = o.pos();
    if (o.token() == "stream") {
        // The data begins after the end of the keyword's line.
        qsizetype start = o.pos();
        // A line end of CR LF, LF or CR alone is skipped, and no more than one: further bytes
        // already belong to the data and count towards its length.
        if (start < data.size() && data.at(start) == '\r')
            ++start;
        if (start < data.size() && data.at(start) == '\n')
            ++start;
        object.streamStart = start;
    } else {
        o.setPos(after);
    }
    objects[num] = std::move(object);
    return QString();
}

QString PdfSource::Private::readStream(int num, Object &stream)
{
    const QString error = damaged(QStringLiteral("Der Datenstrom von Objekt %1 ist besch\u00E4digt").arg(num));
    const Value *length = stream.value.get("/Length");
    // With "/Length 7 0 R" the number is the value of object 7, which is followed one step only.
    if (length && length->type == Value::Ref) {
        const Object *held = object(length->num);
        length = held ? &held->value : nullptr;
    }
    qint64 size = -1;
    if (!length || length->type != Value::Atom || !isNumber(length->atom, &size) ||
        size > data.size() - stream.streamStart)
        return error;
    // The keyword must come right after the data, apart from white space. This catches a length
    // that stays within the file but is wrong.
    Lexer end(data, stream.streamStart + size);
    if (end.token() != "endstream")
        return error;
    stream.streamLength = size;
    return QString();
}

// inherited is passed by value, so what one branch adds does not reach its neighbours. seen is
// shared by the whole walk: it ends loops and refuses a node that is listed twice.
bool PdfSource::Private::walk(int num, std::vector<std::pair<const char *, const Value *>> inherited, int depth,
                              QSet<int> &seen)
{
    if (depth > kMaxDepth || seen.contains(num))
        return false;
    seen.insert(num);
    const Object *node = object(num);
    if (!node || node->value.type != Value::Dict)
        return false;
    const Value &dict = node->value;
    for (const char *key : kInherited) {
        if (const Value *v = dict.get(key)) {
            // The nearer node wins: with "/Rotate 90" at the root and "/Rotate 0" in a node below,
            // the pages under that node inherit 0.
            std::erase_if(inherited, [key](const auto &entry) { return std::strcmp(entry.first, key) == 0; });
            inherited.emplace_back(key, v);
        }
    }
    const Value *type = dict.get("/Type");
    const Value *kids = dict.get("/Kids");
    if (type && type->atom == "/Page") {
        Page page;
        page.num = num;
        page.dict = dict;
        // The composer gives each page its own "/Parent", so the old one must not be copied along.
        page.dict.remove("/Parent");
        for (const auto &[key, v] : inherited) {
            // The page's own entries were put into the inherited list above as well, so only keys
            // the page lacks are added.
            if (!dict.get(key))
                page.dict.set(key, *v);
        }
        pages.push_back(std::move(page));
        pageObjects.insert(num);
        return true;
    }
    // A node without a type passes as long as it has kids; one with a type other than "/Pages"
    // does not.
    if (!kids || kids->type != Value::Array || (type && type->atom != "/Pages"))
        return false;
    // References to these nodes are later turned towards the new file's single page tree.
    treeNodes.insert(num);
    for (const Value &kid : kids->items) {
        if (kid.type != Value::Ref || !walk(kid.num, inherited, depth + 1, seen))
            return false;
    }
    return true;
}

PdfSource::PdfSource() : d(std::make_unique<Private>()) {}
PdfSource::~PdfSource() = default;

// Whatever was read before is dropped, and the new content gets a new serial, so a composer does
// not mix the two up. After a failure the source is empty and has no pages; *error is set only
// then.
bool PdfSource::read(const QByteArray &pdf, QString *error)
{
    d = std::make_unique<Private>();
    d->data = pdf;
    const QString problem = d->read();
    if (problem.isEmpty())
        return true;
    d = std::make_unique<Private>();
    if (error)
        *error = problem;
    return false;
}

int PdfSource::pageCount() const
{
    return int(d->pages.size());
}

// The new file in the making. An offset of 0 can stand for "not written" because the header comes
// before every object.
struct PdfComposer::Private {
    // A source's object, by the source's serial.
    using Key = QPair<quint64, int>;

    // Not owned: the device must be open for writing and outlive the composer.
    QIODevice &device;
    QCryptographicHash id{QCryptographicHash::Md5};
    QByteArray out;                 // what the page being added writes
    qint64 written = 0;             // bytes on the device before out
    std::vector<qint64> offsets;    // by new object number; 0: not written
    QHash<Key, int> numbers;        // source object to new number
    QHash<Key, int> pageNumbers;    // source page to the first of its copies, also one only referred to
    std::deque<std::pair<const PdfSource::Private *, int>> queue; // numbered, not yet written
    std::vector<int> kids;          // the file's pages in order
    QByteArray catalog;             // what the catalog keeps of the first page's source
    QByteArray infoDict;            // the first source's document information, when it is no object
    // Stays 0 when there is no document information, and the trailer then leaves the entry out.
    int info = 0;
    int next = 3;                   // 1 is the catalog, 2 the page tree
    // Once set, it stays: later pages are refused with the same reason, since the bytes on the
    // device are incomplete.
    QString failed;

    explicit Private(QIODevice &d) : device(d) {}

    // Gives the new number for a source object, or 0 when the source has none, which write() turns
    // into "null". Asking again gives the same number, so an object shared by several pages of one
    // source is written once.
    int numberOf(const PdfSource::Private *source, int num)
    {
        // The page tree is the file's own.
        if (source->treeNodes.contains(num))
            return 2;
        const Key key(source->serial, num);
        // Pages are numbered but not queued; otherwise a link to another page would draw that page
        // and all it uses into the file.
        if (source->pageObjects.contains(num)) {
            // A page referred to before it is added gets its number now; one
            // never added stays a free entry, which readers take as null.
            const auto it = pageNumbers.constFind(key);
            if (it != pageNumbers.constEnd())
                return it.value();
            pageNumbers.insert(key, next);
            return next++;
        }
        if (!source->object(num))
            return 0;
        const auto it = numbers.constFind(key);
        if (it != numbers.constEnd())
            return it.value();
        // The number is recorded before the object is written, so objects that refer to each other
        // in a circle are queued once and the copying ends.
        numbers.insert(key, next);
        queue.emplace_back(source, num);
        return next++;
    }

    // Appends the value to out with its references renumbered. The recursion is no deeper than the
    // nesting the lexer accepted.
    void write(const Value &v, const PdfSource::Private *source)
    {
        switch (v.type) {
        case Value::Null:
            out += "null";
            break;
        case Value::Atom:
            out += v.atom;
            break;
        case Value::Ref:
            if (const int n = numberOf(source, v.num))
                out += QByteArray::number(n) + " 0 R";
            else
                out += "null";
            break;
        case Value::Array:
            out += '[';
            for (size_t i = 0; i < v.items.size(); ++i) {
                if (i > 0)
                    out += ' ';
                write(v.items[i], source);
            }
            out += ']';
            break;
        case Value::Dict:
            out += "<<";
            for (size_t i = 0; i + 1 < v.items.size(); i += 2) {
                out += v.items[i].atom;
                out += ' ';
                write(v.items[i + 1], source);
                out += '\n';
            }
            out += ">>";
            break;
        }
    }

    // The value as text; the objects it refers to are queued as by write().
    QByteArray text(const Value &v, const PdfSource::Private *source)
    {
        // out serves as scratch space and is cut back to its former size, so offsets taken
        // afterwards are right.
        const qsizetype at = out.size();
        write(v, source);
        const QByteArray text = out.mid(at);
        out.truncate(at);
        return text;
    }

    bool isWritten(int num) const { return size_t(num) < offsets.size() && offsets[size_t(num)] != 0; }

    // Must be called directly before the object's bytes are added. With 1000 bytes on the device
    // and 250 in out, the object begins at 1250.
    void begin(int num)
    {
        if (offsets.size() <= size_t(num))
            offsets.resize(size_t(num) + 1, 0);
        offsets[size_t(num)] = written + out.size();
        out += QByteArray::number(num) + " 0 obj\n";
    }

    // The objects queued, and those they refer to in turn.
    void writeQueued()
    {
        while (!queue.empty()) {
            // The entry is copied and removed first, because write() below may append to the
            // queue.
            const auto [source, num] = queue.front();
            queue.pop_front();
            const Object &object = *source->object(num);
            begin(numbers.value(Key(source->serial, num)));
            if (object.streamStart < 0) {
                write(object.value, source);
                out += "\nendobj\n";
                continue;
            }
            // The length is given in place, so the file needs no object for it.
            Value dict = object.value;
            Value length;
            length.type = Value::Atom;
            length.atom = QByteArray::number(object.streamLength);
            dict.set("/Length", std::move(length));
            write(dict, source);
            out += "\nstream\n";
            // The data is copied as it is, still encoded; that fits because the filter entries of
            // the dictionary are copied unchanged too.
            out.append(source->data.constData() + object.streamStart, object.streamLength);
            out += "\nendstream\nendobj\n";
        }
    }

    // Sends what is written so far to the device.
    bool flush()
    {
        if (!failed.isEmpty())
            return false;
        // A device that takes only part of the bytes counts as failed as well.
        if (device.write(out) != out.size()) {
            failed = device.errorString().isEmpty() ? QStringLiteral("Die Datei konnte nicht geschrieben werden.")
                                                    : device.errorString();
            out.clear();
            return false;
        }
        // The checksum and the count move on only after a full write, so the count matches what
        // the device has accepted.
        id.addData(out);
        written += out.size();
        out.clear();
        return true;
    }

    // The header and what the file takes of the first page's source.
    void start(const PdfSource::Private *first)
    {
        // The first line names the PDF version. If no line end comes within the first 17 bytes,
        // the eight characters of "%PDF-1.n" are taken instead.
        qsizetype header = first->data.indexOf('\n');
        if (header < 0 || header > 16)
            header = 8;
        // The comment with four bytes above 127 marks the file as binary for programs that would
        // otherwise treat it as text.
        out = first->data.left(header).trimmed() + "\n%\xE2\xE3\xCF\xD3\n";
        const Object *root = first->object(first->trailer.get("/Root")->num);
        for (const char *key : kCatalogKept) {
            if (const Value *v = root->value.get(key))
                catalog += QByteArray(key) + ' ' + text(*v, first) + '\n';
        }
        // An information object is queued here and written along with the first page. A dictionary
        // standing in the trailer itself is kept as text, and finish() makes an object of it.
        if (const Value *v = first->trailer.get("/Info")) {
            if (v->type == Value::Ref)
                info = numberOf(first, v->num);
            else if (v->type == Value::Dict)
                infoDict = text(*v, first);
        }
    }
};

PdfComposer::PdfComposer(QIODevice &out) : d(std::make_unique<Private>(out)) {}
PdfComposer::~PdfComposer() = default;

// Pages count from 0, in the message from 1. The same page may be added more than once, and
// sources may alternate.
bool PdfComposer::addPage(const PdfSource &source, int page, QString *error)
{
    Private &p = *d;
    if (page < 0 || page >= source.pageCount()) {
        if (error)
            *error = QStringLiteral("Die Seite %1 gibt es in der PDF-Datei nicht.").arg(page + 1);
        return false;
    }
    if (!p.failed.isEmpty()) {
        if (error)
            *error = p.failed;
        return false;
    }
    const PdfSource::Private *s = source.d.get();
    if (p.kids.empty())
        p.start(s);
    const Page &from = s->pages[size_t(page)];
    // The first copy of a page takes the number references to it were given.
    const Private::Key key(s->serial, from.num);
    const auto known = p.pageNumbers.constFind(key);
    int num = 0;
    // If page A links to page B and B was given number 5 for that, B is written as object 5 when
    // it is added. Adding B again takes a new number, while links keep pointing to 5.
    if (known != p.pageNumbers.constEnd() && !p.isWritten(known.value())) {
        num = known.value();
    } else {
        num = p.next++;
        if (known == p.pageNumbers.constEnd())
            p.pageNumbers.insert(key, num);
    }
    p.kids.push_back(num);
    p.begin(num);
    // The text ends in ">>", as walk() accepts dictionaries only. These two bytes are taken off
    // again to make room for "/Parent" before the new end.
    p.write(from.dict, s);
    // The parent is written by hand: it is no object of the source.
    p.out.chop(2);
    p.out += "/Parent 2 0 R\n>>\nendobj\n";
    // Has to happen before returning: the queue holds bare pointers into the source, which may be
    // gone by the next call.
    p.writeQueued();
    if (!p.flush()) {
        if (error)
            *error = p.failed;
        return false;
    }
    return true;
}

int PdfComposer::pageCount() const
{
    return int(d->kids.size());
}

// To be called once, after the last page. The device is neither flushed nor closed here.
bool PdfComposer::finish(QString *error)
{
    Private &p = *d;
    if (p.kids.empty()) {
        if (error)
            *error = QStringLiteral("Es gibt keine Seite zum Speichern.");
        return false;
    }
    if (!p.infoDict.isEmpty()) {
        p.info = p.next++;
        p.begin(p.info);
        p.out += p.infoDict + "\nendobj\n";
    }
    p.begin(1);
    p.out += "<</Type /Catalog\n/Pages 2 0 R\n" + p.catalog + ">>\nendobj\n";
    p.begin(2);
    p.out += "<</Type /Pages\n/Kids [";
    for (size_t i = 0; i < p.kids.size(); ++i)
        p.out += (i > 0 ? " " : "") + QByteArray::number(p.kids[i]) + " 0 R";
    p.out += "]\n/Count " + QByteArray::number(qsizetype(p.kids.size())) + "\n>>\nendobj\n";
    // Sent before the table is built, so that the count of written bytes is exactly the table's
    // position.
    if (!p.flush()) {
        if (error)
            *error = p.failed;
        return false;
    }

    const qint64 xref = p.written;
    // The next unused number is one above the highest given, which is what "/Size" has to say.
    const int size = p.next;
    p.offsets.resize(size_t(size), 0);
    // Every file gets an identifier of its own, from its content.
    const QByteArray id = p.id.result().toHex();
    // Numbers given to pages that never came are free, chained from entry 0.
    std::vector<int> free{0};
    for (int i = 1; i < size; ++i)
        if (p.offsets[size_t(i)] == 0)
            free.push_back(i);
    // With 4 and 7 unwritten the list is 0, 4, 7, 0: entry 0 names 4, entry 4 names 7, and entry 7
    // leads back to 0. With none free, entry 0 names itself.
    free.push_back(0);
    QByteArray table = "xref\n0 " + QByteArray::number(size) + '\n';
    size_t nextFree = 1;
    for (int i = 0; i < size; ++i) {
        if (i == 0 || p.offsets[size_t(i)] == 0) {
            // Each entry must take exactly 20 bytes, as readers compute its place from the number:
            // ten digits, then ten more characters including the blank before the line end.
            table += QByteArray::number(free[nextFree++]).rightJustified(10, '0') + (i == 0 ? " 65535 f \n" : " 00001 f \n");
            continue;
        }
        table += QByteArray::number(p.offsets[size_t(i)]).rightJustified(10, '0') + " 00000 n \n";
    }
    p.out += table;
    p.out += "trailer\n<</Size " + QByteArray::number(size) + "\n/Root 1 0 R\n";
    if (p.info > 0)
        p.out += "/Info " + QByteArray::number(p.info) + " 0 R\n";
    // The identifier covers the header and all objects but not the table. Both halves are equal,
    // as the file has not been changed since it was made.
    p.out += "/ID [<" + id + "> <" + id + ">]\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    if (!p.flush()) {
        if (error)
            *error = p.failed;
        return false;
    }
    return true;
}

} // namespace formats
