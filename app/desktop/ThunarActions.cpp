#include "app/desktop/ThunarActions.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kestrov {

namespace {

// Where the table's parts lie in the text, in characters.
struct TableLayout {
    qsizetype closingTag = -1;  // start of "</actions>"
    qsizetype ourStart = -1;    // our <action> element, when there is one
    qsizetype ourEnd = -1;
};

// Reads the whole table; false when it is not well formed or its root is not <actions>.
bool ReadLayout(const QString& table, TableLayout& layout) {
    QXmlStreamReader reader(table);
    int depth = 0;
    qsizetype actionStart = -1;
    bool inUniqueId = false;
    bool actionIsOurs = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const qsizetype tokenEnd = reader.characterOffset();
        // A tag ends where the reader stands; it starts at the last "<" before
        // that (no "<" can stand inside a tag).
        const qsizetype tokenStart = table.lastIndexOf(QLatin1Char('<'), tokenEnd - 1);
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1 && reader.name() != QLatin1String("actions")) return false;
            if (depth == 2 && reader.name() == QLatin1String("action")) {
                actionStart = tokenStart;
                actionIsOurs = false;
            }
            inUniqueId = depth == 3 && reader.name() == QLatin1String("unique-id");
        } else if (token == QXmlStreamReader::Characters) {
            if (inUniqueId && reader.text().trimmed() == QLatin1String(kThunarActionId)) actionIsOurs = true;
        } else if (token == QXmlStreamReader::EndElement) {
            inUniqueId = false;
            if (depth == 2 && actionStart >= 0 && actionIsOurs && layout.ourStart < 0) {
                layout.ourStart = actionStart;
                layout.ourEnd = tokenEnd;
            }
            if (depth == 1) layout.closingTag = tokenStart;
            --depth;
        }
    }
    // "<actions/>" has no closing tag to write in front of.
    return !reader.hasError() && layout.closingTag >= 0 && table.mid(layout.closingTag, 2) == QLatin1String("</");
}

// Takes out our element and the line break that follows it.
void CutOurAction(QString& table, const TableLayout& layout) {
    qsizetype end = layout.ourEnd;
    if (end < table.size() && table[end] == QLatin1Char('\n')) ++end;
    table.remove(layout.ourStart, end - layout.ourStart);
}

// The action's name and description in the languages the menu entries speak.
struct ActionWords {
    const char* language;
    const char* name;
    const char* description;
};
constexpr ActionWords kActionWords[] = {
    {"de", "Konvertieren in", "Die Dateien in Kestrov zum Konvertieren markieren"},
    {"fr", "Convertir vers", "Marquer les fichiers pour la conversion dans Kestrov"},
};

void WriteInLanguages(QXmlStreamWriter& writer, const QString& element, const QString& english, bool name) {
    writer.writeTextElement(element, english);
    for (const ActionWords& words : kActionWords) {
        writer.writeStartElement(element);
        writer.writeAttribute(QStringLiteral("xml:lang"), QLatin1String(words.language));
        writer.writeCharacters(QString::fromUtf8(name ? words.name : words.description));
        writer.writeEndElement();
    }
}

QString ActionElement(const ThunarAction& action) {
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(-1);  // one tab, as Thunar indents
    writer.writeStartElement(QStringLiteral("action"));
    writer.writeTextElement(QStringLiteral("icon"), action.icon);
    WriteInLanguages(writer, QStringLiteral("name"), action.name, true);
    writer.writeTextElement(QStringLiteral("submenu"), QString());
    writer.writeTextElement(QStringLiteral("unique-id"), QLatin1String(kThunarActionId));
    writer.writeTextElement(QStringLiteral("command"), action.command);
    WriteInLanguages(writer, QStringLiteral("description"), action.description, false);
    writer.writeTextElement(QStringLiteral("range"), QStringLiteral("*"));
    writer.writeTextElement(QStringLiteral("patterns"), action.patterns);
    writer.writeEmptyElement(QStringLiteral("directories"));
    writer.writeEmptyElement(QStringLiteral("audio-files"));
    writer.writeEndElement();
    return text.trimmed() + QLatin1Char('\n');
}

}  // namespace

QString EmptyThunarTable() {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
}

QString OwnThunarTable() {
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Made by Kestrov for its Convert To action; it goes with that action. -->\n"
        "<actions>\n</actions>\n");
}

namespace {

// What stands in for a blank file of the user's while our action is in it.
QString BlankFileTable() {
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- An empty file before Kestrov added its Convert To action. -->\n"
        "<actions>\n</actions>\n");
}

}  // namespace

bool AddThunarAction(QString& table, const ThunarAction& action, bool fileExists) {
    QString edited = !fileExists ? OwnThunarTable() : table.trimmed().isEmpty() ? BlankFileTable() : table;
    TableLayout layout;
    if (!ReadLayout(edited, layout)) return false;
    if (layout.ourStart >= 0) {
        CutOurAction(edited, layout);
        layout = TableLayout();
        if (!ReadLayout(edited, layout)) return false;
    }
    // Nothing but the element and its line break goes in, so that cutting
    // them out again gives back the text as it was.
    edited.insert(layout.closingTag, ActionElement(action));
    table = edited;
    return true;
}

bool RemoveThunarAction(QString& table) {
    TableLayout layout;
    if (!ReadLayout(table, layout)) return false;
    if (layout.ourStart >= 0) CutOurAction(table, layout);
    if (table == BlankFileTable()) table = QStringLiteral("");
    return true;
}

}  // namespace kestrov
