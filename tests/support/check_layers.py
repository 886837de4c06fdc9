#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Each source folder is a layer of the system; some folders are split into
sub-layers. A file may include headers of its own layer and of the layers
listed for it below, nothing else. Tests, benchmarks and tools may include
anything. Only host/ may include the operating system's, SDL2's, FreeType's
or libpng's headers.

Run from anywhere: check_layers.py [source root]
"""
import os
import re
import sys

# layer -> layers it may include (besides itself). A layer is the longest
# matching folder prefix of a path.
ALLOWED = {
    'host': [],
    'hwlib': ['host'],
    'common/platform': ['host', 'hwlib'],
    # The toolkit: storage and drawing stand alone, windows draw, widgets
    # sit on all three.
    'common/ui/storage': ['host', 'common/platform'],
    'common/ui/draw': ['host', 'common/platform'],
    'common/ui/window': ['host', 'common/platform', 'common/ui/draw'],
    'common/ui/widgets': ['host', 'common/platform', 'common/ui/draw',
                          'common/ui/window', 'common/ui/storage'],
    'common/app': ['host', 'hwlib', 'common/platform', 'common/ui'],
    # The map engine: everything reads the archive; rendering, matching and
    # search do not know each other.
    'cycling/map/archive': ['host', 'common/platform'],
    'cycling/map/render': ['host', 'common/platform', 'common/ui',
                           'cycling/map/archive'],
    'cycling/map/match': ['host', 'common/platform', 'common/ui',
                          'cycling/map/archive'],
    'cycling/map/search': ['host', 'common/platform', 'common/ui',
                           'cycling/map/archive'],
    # The program's areas sit on everything below it; its shell at the top
    # of the folder also reaches its areas.
    'cycling/app': ['host', 'hwlib', 'common/platform', 'common/ui',
                    'common/app', 'cycling/map', 'cycling/app/records',
                    'cycling/app/qr', 'cycling/app/logs', 'cycling/app/values',
                    'cycling/app/recording', 'cycling/app/screens', 'cycling/app/search',
                    'cycling/app/tools'],
    'cycling/app/records': ['host', 'hwlib', 'common/platform', 'common/ui',
                            'common/app', 'cycling/map'],
    'cycling/app/qr': ['host', 'hwlib', 'common/platform', 'common/ui',
                       'common/app', 'cycling/map'],
    # Track logs read the recording settings.
    'cycling/app/logs': ['host', 'hwlib', 'common/platform', 'common/ui',
                         'common/app', 'cycling/map', 'cycling/app/records'],
    # Values read the running log, the settings and the memos; screens draw
    # values.
    'cycling/app/values': ['host', 'hwlib', 'common/platform', 'common/ui',
                           'common/app', 'cycling/map', 'cycling/app/records',
                           'cycling/app/logs'],
    # The recording control starts and stops logs and posts notices; the
    # screens run it.
    'cycling/app/recording': ['host', 'hwlib', 'common/platform', 'common/ui',
                              'common/app', 'cycling/map',
                              'cycling/app/records', 'cycling/app/logs',
                              'cycling/app/values'],
    'cycling/app/screens': ['host', 'hwlib', 'common/platform', 'common/ui',
                            'common/app', 'cycling/map', 'cycling/app/records',
                            'cycling/app/logs', 'cycling/app/values',
                            'cycling/app/recording'],
    'cycling/app/search': ['host', 'hwlib', 'common/platform', 'common/ui',
                           'common/app', 'cycling/map', 'cycling/app/records',
                           'cycling/app/qr', 'cycling/app/logs',
                           'cycling/app/values', 'cycling/app/screens',
                           'cycling/app/recording'],
    # Tool and settings screens open message boxes and change the records.
    'cycling/app/tools': ['host', 'hwlib', 'common/platform', 'common/ui',
                          'common/app', 'cycling/map', 'cycling/app/records',
                          'cycling/app/logs', 'cycling/app/values',
                          'cycling/app/screens', 'cycling/app/recording'],
    'golf/course': ['host', 'common/platform', 'common/ui/storage'],
    'golf/app': ['host', 'hwlib', 'common/platform', 'common/ui',
                 'common/app', 'golf/course', 'golf/app/holes',
                 'golf/app/records'],
    'golf/app/holes': ['host', 'hwlib', 'common/platform', 'common/ui',
                       'common/app', 'golf/course'],
    'golf/app/records': ['host', 'hwlib', 'common/platform', 'common/ui',
                         'common/app', 'golf/course'],
    'startup': ['host', 'hwlib', 'common/platform', 'common/ui'],
}
FREE = ('tests/', 'bench/', 'tools/', 'third_party/', 'build')
SYSTEM = re.compile(r'#\s*include\s*<(SDL|ft2build|freetype/|png\.h|unistd\.h|'
                    r'sys/|fcntl\.h|pthread\.h|termios\.h|dlfcn\.h|iconv\.h|'
                    r'dirent\.h|poll\.h|signal\.h)')
LOCAL = re.compile(r'#\s*include\s*"([^"]+)"')


def layer_of(path):
    best = None
    for layer in ALLOWED:
        if path == layer or path.startswith(layer + '/'):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..', '..'))
    faults = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = [d for d in dirnames if not d.startswith('.')]
        if rel_dir != '.' and rel_dir.startswith(FREE):
            dirnames[:] = []
            continue
        for name in filenames:
            if not name.endswith(('.h', '.cpp', '.c')):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, name))
            own = layer_of(rel)
            if own is None:
                continue
            with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    if own != 'host' and SYSTEM.search(line):
                        faults.append(f'{rel}:{number}: system header outside host/: {line.strip()}')
                    m = LOCAL.search(line)
                    if not m:
                        continue
                    target = layer_of(m.group(1))
                    if target is None or target == own:
                        continue
                    allowed = ALLOWED[own]
                    if not any(target == a or target.startswith(a + '/') for a in allowed):
                        faults.append(f'{rel}:{number}: {own} may not include {m.group(1)} ({target})')
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include(s) reach a layer above their own', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
