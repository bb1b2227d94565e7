// Writes FILE.gz and FILE.br beside every file of the page's folder that a browser downloads,
// for servers that send a precompressed file as it is (web/serve.js, most static hosts), and
// NAME.sizes.json for every program: the plain sizes of its files, which the page's progress
// bar counts against (a compressed transfer's Content-Length is not what the page receives).
// Usage: node web/compress.js SITE_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const compressed = ['.html', '.css', '.js', '.json', '.wasm', '.data'];
const encoders = {
    '.gz': (data) => zlib.gzipSync(data, { level: 9 }),
    '.br': (data) => zlib.brotliCompressSync(data, {
        params: {
            [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
            [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
        },
    }),
};

// Written whole under another name first: two builds of the folder may run at once, and a
// server may be reading the old file.
function writeWhole(file, data) {
    const temp = `${file}.${process.pid}.tmp`;
    fs.writeFileSync(temp, data);
    fs.renameSync(temp, file);
}

function main(site) {
    const names = fs.readdirSync(site);
    for (const name of names) {
        if (!name.endsWith('.wasm')) continue;
        const program = name.slice(0, -'.wasm'.length);
        const sizes = {};
        for (const ext of ['js', 'wasm', 'data']) {
            const file = path.join(site, `${program}.${ext}`);
            if (fs.existsSync(file)) sizes[ext] = fs.statSync(file).size;
        }
        const manifest = path.join(site, `${program}.sizes.json`);
        const text = JSON.stringify(sizes) + '\n';
        if (!fs.existsSync(manifest) || fs.readFileSync(manifest, 'utf8') !== text) writeWhole(manifest, text);
    }
    for (const name of fs.readdirSync(site)) {
        const file = path.join(site, name);
        if (!compressed.includes(path.extname(name)) || !fs.statSync(file).isFile()) continue;
        const stat = fs.statSync(file);
        let data = null;
        for (const [suffix, encode] of Object.entries(encoders)) {
            const out = file + suffix;
            if (fs.existsSync(out) && fs.statSync(out).mtimeMs >= stat.mtimeMs) continue;
            data = data || fs.readFileSync(file);
            writeWhole(out, encode(data));
        }
    }
}

main(process.argv[2]);
