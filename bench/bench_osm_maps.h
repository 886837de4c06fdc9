#pragma once
// Maps from OpenStreetMap for the benchmarks: the made-up city the
// converter's benchmark reads (a grid of named streets with a node every
// 20 m, blocks of buildings, a restaurant in every tenth), written as PBF
// once per size, and archives converted from it or from the tests' Kyoto
// extract, kept in the temporary folder between runs.

#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/memory/buffer.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/osm/osm_map_build.h"

// Grid of g x g crossings 100 m apart, four nodes between crossings, and
// per block `houses` buildings of four corners.
inline std::string benchMakeCity(int g, int houses) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tq-bench-city-" + std::to_string(g) + "-" + std::to_string(houses) + ".osm.pbf"))
                                 .string();
    if (std::filesystem::exists(path)) return path;
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    osmium::io::Header header;
    header.set("generator", "tq bench");
    osmium::io::Writer writer{osmium::io::File{part, "pbf"}, header, osmium::io::overwrite::allow};
    osmium::memory::Buffer buffer{1 << 20, osmium::memory::Buffer::auto_grow::yes};
    auto flush = [&] {
        if (buffer.committed() > (1 << 19)) {
            writer(std::move(buffer));
            buffer = osmium::memory::Buffer{1 << 20, osmium::memory::Buffer::auto_grow::yes};
        }
    };
    const double lon0 = 135.60, lat0 = 34.90, step = 0.001;
    auto gridId = [&](int x, int y, int k) { return 1 + (static_cast<int64_t>(y) * g + x) * 9 + k; };
    // Crossings (k 0) and the points toward the east (k 1-4) and north (k 5-8).
    for (int y = 0; y < g; ++y)
        for (int x = 0; x < g; ++x)
            for (int k = 0; k < 9; ++k) {
                if ((k >= 1 && k <= 4 && x == g - 1) || (k >= 5 && y == g - 1)) continue;
                const double dx = k >= 1 && k <= 4 ? k * step / 5 : 0, dy = k >= 5 ? (k - 4) * step / 5 : 0;
                {
                    osmium::builder::NodeBuilder b{buffer};
                    b.set_id(gridId(x, y, k)).set_version(1).set_location(
                        osmium::Location{lon0 + x * step + dx, lat0 + y * step + dy});
                }  // a builder completes its item when it ends
                buffer.commit();
                flush();
            }
    int64_t nextNode = static_cast<int64_t>(g) * g * 9 + 10, nextWay = 1;
    const double size = step / (2 * houses + 2);
    for (int y = 0; y + 1 < g; ++y)
        for (int x = 0; x + 1 < g; ++x)
            for (int h = 0; h < houses; ++h) {
                const double bx = lon0 + x * step + step / 10 + (h % 4) * step / 5;
                const double by = lat0 + y * step + step / 10 + (h / 4) * size * 1.5;
                const double cx[4] = {0, size, size, 0}, cy[4] = {0, 0, size, size};
                for (int c = 0; c < 4; ++c) {
                    {
                        osmium::builder::NodeBuilder b{buffer};
                        b.set_id(nextNode).set_version(1).set_location(osmium::Location{bx + cx[c], by + cy[c]});
                        if (c == 0 && h % 10 == 0) {
                            osmium::builder::TagListBuilder t{b};
                            t.add_tag("amenity", "restaurant");
                            t.add_tag("name", "食堂" + std::to_string(nextNode));
                        }
                    }
                    ++nextNode;
                    buffer.commit();
                    flush();
                }
            }
    // Streets: one way per row and per column of crossings.
    for (int dir = 0; dir < 2; ++dir)
        for (int line = 0; line < g; ++line) {
            {
                osmium::builder::WayBuilder b{buffer};
                b.set_id(nextWay++).set_version(1);
                {
                    osmium::builder::WayNodeListBuilder nodes{b};
                    for (int i = 0; i < g; ++i) {
                        const int x = dir == 0 ? i : line, y = dir == 0 ? line : i;
                        nodes.add_node_ref(gridId(x, y, 0));
                        if (i + 1 < g)
                            for (int k = 1; k <= 4; ++k) nodes.add_node_ref(gridId(x, y, dir == 0 ? k : k + 4));
                    }
                }
                osmium::builder::TagListBuilder t{b};
                t.add_tag("highway", line % 10 == 0 ? "secondary" : "residential");
                t.add_tag("name", (dir == 0 ? "東西" : "南北") + std::to_string(line) + "通");
                if (line % 7 == 3) t.add_tag("oneway", "yes");
            }
            buffer.commit();
            flush();
        }
    int64_t corner = static_cast<int64_t>(g) * g * 9 + 10;
    for (int64_t n = 0; n < static_cast<int64_t>(g - 1) * (g - 1) * houses; ++n, corner += 4) {
        {
            osmium::builder::WayBuilder b{buffer};
            b.set_id(nextWay++).set_version(1);
            {
                osmium::builder::WayNodeListBuilder nodes{b};
                for (int c = 0; c < 4; ++c) nodes.add_node_ref(corner + c);
                nodes.add_node_ref(corner);
            }
            osmium::builder::TagListBuilder t{b};
            t.add_tag("building", "yes");
        }
        buffer.commit();
        flush();
    }
    writer(std::move(buffer));
    writer.close();
    std::filesystem::rename(part, path);
    return path;
}

// The extract converted as the demo converts its map, into the temporary
// folder once (again when the extract or the benchmark program, and with it
// the converter, is newer than the archive): the archive's path, or empty
// with the reason on stderr.
inline std::string benchOsmArchive(const std::string& input, const std::string& place, const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() / ("tq-bench-" + name + ".zfs")).string();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        const auto made = std::filesystem::last_write_time(path, ec);
        if (made > std::filesystem::last_write_time(input, ec) &&
            made > std::filesystem::last_write_time("/proc/self/exe", ec))
            return path;
    }
    OsmConvertOptions o;
    o.input = input;
    o.output = path;
    o.place = place;
    OsmStats stats;
    std::string error;
    if (!osmConvert(o, &stats, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return "";
    }
    return path;
}
