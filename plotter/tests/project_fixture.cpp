/*
 * Writes rows as a project file that the loader accepts, for tests that need a configuration.
 */
#include "project_fixture.h"

#include <fstream>

std::filesystem::path writeProject(const std::filesystem::path& folder, const std::vector<RowSpec>& rows)
{
    const std::filesystem::path path = folder / "curves.gfnprj";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The version is given so that masks on wider types are kept when loading.
    out << "<Grafon filever=\"552960\" file=\"x\" datetime=\"y\">\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowSpec& r = rows[i];
        // The texts go in as they are, without XML escaping, so a RowSpec must not contain quotes,
        // ampersands or angle brackets.
        out << "    <Graph" << i << " color=\"#102030\" name=\"" << r.name << "\" id=\"" << r.id << "\" Id29Bit=\""
            << (r.id29 ? 1 : 0) << "\" pos=\"" << r.pos << "\" datatype=\"" << r.dataType << "\" mask=\"" << r.mask
            << "\" intmot=\"" << r.byteOrder << "\" axis=\"0\" scale=\"" << r.scale << "\" offset=\"" << r.offset
            << "\" unit=\"" << r.unit << "\" raw_value_min=\"0\" raw_value_max=\"1\" value_min=\"0\" value_max=\"1\""
            << " netstr=\"" << r.net << "\" enable=\"1\" style=\"0\" baud=\"" << r.baud << "\" baud-name=\""
            << r.baudName << "\"/>\n";
    }
    out << "</Grafon>\n";
    return path;
}
