/*
 * Saves the curve configuration and the two custom axes as XML and reads them back. Saving builds
 * the whole document in memory, one element per row and per axis, before the file is touched.
 * Loading empties the configuration, then walks the elements twice: namedBitrates first gathers
 * the net texts and user bit rates, so that the configuration knows them before readGraph selects
 * them for each row. The attribute names written and read have to agree, as unknown ones are
 * ignored and absent ones read as empty.
 */
#include "files/project_file.h"

#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamWriter>

#include "config/curve_config.h"

namespace {

// Must not be 0, which loading takes to mean a file without a usable version.
constexpr unsigned kFileVersion = 552960;  // 0x87000

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Choice columns are stored as an index and the identifier flag as 0 or 1; the remaining columns
// keep their cell text.
QString columnValue(const CurveConfig& config, int row, int column)
{
    switch (column) {
    case ColColor:
        return config.rowColorName(row);
    case ColNet:
        return QString::number(config.netComboIndex(row));
    case ColBaud:
        return config.bitrateSetting(row).toText();
    case ColId29:
        return flag(config.is29BitId(row));
    case ColDataType:
        return QString::number(config.dataTypeIndex(row));
    case ColIntMot:
        return QString::number(config.byteOrderIndex(row));
    case ColAxis:
        return QString::number(config.axisIndex(row));
    default:
        return config.cellText(row, column);
    }
}

void writeGraph(QXmlStreamWriter& xml, const CurveConfig& config, int row)
{
    // The number in the element name is informative only; loading takes the rows in file order.
    xml.writeEmptyElement(QStringLiteral("Graph%1").arg(row));
    for (int column = 0; column < kConfigColumnCount; ++column)
        if (column != ColBtr)
            xml.writeAttribute(configColumnKey(column), columnValue(config, row, column));
    // Loading selects the net by this text and does not read the stored list index.
    xml.writeAttribute(QStringLiteral("netstr"), config.netComboText(row));
    xml.writeAttribute(QStringLiteral("enable"), flag(config.isCurveEnabled(row)));
    xml.writeAttribute(QStringLiteral("style"), QString::number(config.styleIndex(row)));
    // Stored separately because loading needs both the name and the rate text to rebuild a user
    // bit rate.
    xml.writeAttribute(QStringLiteral("baud-name"), config.bitrateSetting(row).name());
}

void writeAxis(QXmlStreamWriter& xml, const CustomAxisSetting& axis, int entry)
{
    // The first axis has no number, the second is CustomAxis1; readAxis tells them apart by
    // exactly this.
    xml.writeEmptyElement(entry == 0 ? QStringLiteral("CustomAxis") : QStringLiteral("CustomAxis%1").arg(entry));
    // Writes the fewest digits that read back as the same double, so 0.1 is stored as 0.1.
    const auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    xml.writeAttribute(QStringLiteral("Min"), number(axis.min));
    xml.writeAttribute(QStringLiteral("Max"), number(axis.max));
    xml.writeAttribute(QStringLiteral("Step"), number(axis.step));
    xml.writeAttribute(QStringLiteral("Show"), flag(axis.show));
    xml.writeAttribute(QStringLiteral("Grid"), flag(axis.grid));
}

// An absent or unreadable attribute gives 0, so a row without enable is loaded switched off.
int decimal(const QDomElement& e, const char* name)
{
    return e.attribute(QString::fromLatin1(name)).toInt();
}

QString text(const QDomElement& e, const char* name)
{
    return e.attribute(QString::fromLatin1(name));
}

// The prefix test accepts any number after Graph, and an element without attributes is skipped.
bool isGraph(const QDomNode& node)
{
    return node.nodeName().startsWith(QLatin1String("Graph")) && node.hasAttributes();
}

// The user bit rates a project names: stored forms that only the extended
// record can express, once each.
QList<BitrateSetting> namedBitrates(const QDomElement& root, QStringList& netTexts)
{
    QList<BitrateSetting> found;
    QSet<QString> nets;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!isGraph(node))
            continue;
        const QDomElement e = node.toElement();
        const QString net = text(e, "netstr");
        // Net texts are collected for every row, in order of first appearance, before the bit rate
        // checks below can skip the row.
        if (!nets.contains(net)) {
            nets.insert(net);
            netTexts.append(net);
        }
        const QString baud = text(e, "baud");
        const QString name = text(e, "baud-name");
        // Rates that begin with a digit or a minus sign, or that have no name, are not collected;
        // their rows still get them in readGraph.
        if (baud.isEmpty() || baud.front().isDigit() || baud.front() == QLatin1Char('-') || name.isEmpty())
            continue;
        const BitrateSetting s = BitrateSetting::fromText(name, baud);
        if (s.isValid() && s.needsExtendedSet() && !found.contains(s))
            found.append(s);
    }
    return found;
}

void readGraph(CurveConfig& config, const QDomElement& e, unsigned fileVersion)
{
    // The row count before the insertion is the index of the new last row.
    const int row = config.rowCount();
    config.addCurveRow(row);
    config.setRowColorByName(row, text(e, "color"));
    config.setNameText(row, text(e, "name"));
    config.setIdText(row, normalizedIdText(text(e, "id")));
    config.set29BitId(row, decimal(e, "Id29Bit") != 0);
    config.setPosText(row, text(e, "pos"));
    config.setCellText(row, ColScale, text(e, "scale"));
    config.setCellText(row, ColOffset, text(e, "offset"));
    config.setCellText(row, ColRawMin, text(e, "raw_value_min"));
    config.setCellText(row, ColRawMax, text(e, "raw_value_max"));
    config.setCellText(row, ColValueMin, text(e, "value_min"));
    config.setCellText(row, ColValueMax, text(e, "value_max"));
    config.setUnitText(row, text(e, "unit"));
    config.selectNetByText(row, text(e, "netstr"));
    config.setRowBitrate(row, BitrateSetting::fromText(QString(), text(e, "baud")), true);
    config.setByteOrderIndex(row, decimal(e, "intmot"));
    config.setAxisIndex(row, decimal(e, "axis"));
    // Kept because the mask depends on it: without a file version, type 2 ignores the mask
    // attribute while types 0 and 1 read it.
    const int dataType = decimal(e, "datatype");
    config.setDataTypeIndex(row, dataType);
    // Files of versions before the mask attribute kept masks only for 8-bit values.
    if (fileVersion != 0 || dataType == 0 || dataType == 1)
        config.setMaskCellText(row, text(e, "mask"));
    config.setStyleIndex(row, decimal(e, "style"));
    config.setCurveEnabled(row, decimal(e, "enable") != 0);
}

void readAxis(CurveConfig& config, const QDomElement& e)
{
    // A reference into the configuration, so the assignments take effect directly. Any name other
    // than the plain CustomAxis goes to the second axis.
    CustomAxisSetting& axis = config.customAxes()[e.nodeName() == QLatin1String("CustomAxis") ? 0 : 1];
    axis.min = text(e, "Min").toDouble();
    axis.max = text(e, "Max").toDouble();
    axis.step = text(e, "Step").toDouble();
    axis.show = decimal(e, "Show") > 0;
    axis.grid = decimal(e, "Grid") > 0;
}

}  // namespace

bool saveProjectFile(const CurveConfig& config, const QString& path, QString* error)
{
    QByteArray document;
    QXmlStreamWriter xml(&document);
    {
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(4);
        // No document start is written, so the file has no XML declaration.
        xml.writeStartElement(QStringLiteral("Grafon"));
        xml.writeAttribute(QStringLiteral("filever"), QString::number(kFileVersion));
        xml.writeAttribute(QStringLiteral("file"), path);
        xml.writeAttribute(QStringLiteral("datetime"), QDateTime::currentDateTime().toString(Qt::TextDate));
        for (int row = 0; row < config.rowCount(); ++row)
            writeGraph(xml, config, row);
        for (int entry = 0; entry < 2; ++entry)
            writeAxis(xml, config.customAxes()[std::size_t(entry)], entry);
        xml.writeEndElement();
    }
    // The writer starts its first element on a new line; the file does not.
    while (document.startsWith('\n'))
        document.remove(0, 1);
    QSaveFile file(path);
    // commit is reached only after every byte was accepted. If a step fails, QSaveFile drops its
    // temporary file and the old project stays.
    if (file.open(QIODevice::WriteOnly) && file.write(document) == document.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Cannot write file %1").arg(path);
    return false;
}

bool loadProjectFile(CurveConfig& config, const QString& path, const CanNetTable& nets, QString* error)
{
    config.clearTable();
    // Done before the file is opened so that the failure returns have it too; it is repeated at
    // the end, when the rows exist.
    config.fillNetCombos(nets);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read file %1").arg(path);
        return false;
    }
    QDomDocument document;
    if (!document.setContent(&file)) {
        if (error)
            *error = QStringLiteral("Cannot parse xml-file %1").arg(path);
        return false;
    }
    file.close();
    const QDomElement root = document.documentElement();
    bool versionOk = false;
    // A missing or unreadable version becomes 0, which selects the older mask rule in readGraph.
    unsigned fileVersion = root.attribute(QStringLiteral("filever")).toUInt(&versionOk);
    if (!versionOk)
        fileVersion = 0;

    QStringList netTexts;
    // Has to come before the loop over the rows, which selects nets by text and sets bit rates.
    const QList<BitrateSetting> userBitrates = namedBitrates(root, netTexts);
    config.presetNetList(netTexts);
    if (!userBitrates.isEmpty())
        config.mergeBitrateChoices(userBitrates);
    // Elements that are neither a graph nor a custom axis are skipped silently.
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (isGraph(node))
            readGraph(config, node.toElement(), fileVersion);
        else if (node.nodeName().startsWith(QLatin1String("CustomAxis")) && node.hasAttributes())
            readAxis(config, node.toElement());
    }
    config.fillNetCombos(nets);
    return true;
}
