// What the browser test and the benchmark share: the page's server on a free port of
// 127.0.0.1, headless Chromium on its software GPU, and PNG reading and writing for frames.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');

function chromiumPath() {
    for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
        if (p && fs.existsSync(p)) return p;
    }
    throw new Error('no chromium: scripts/setup installs it');
}

// Headless Chromium drawing WebGL on SwiftShader, with a fresh profile that is removed on close;
// `extraArgs` go to Chromium as well.
async function launch(extraArgs = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brimvale-chromium-'));
    const args = [
        '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--no-first-run', '--no-default-browser-check', '--mute-audio',
        '--autoplay-policy=document-user-activation-required', '--window-size=900,1000',
        // Frames keep coming while the page is not in front.
        '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
        '--disable-backgrounding-occluded-windows',
    ];
    args.push(...extraArgs);
    // Chromium's sandbox cannot start as root (CI runs as root).
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({
        executablePath: chromiumPath(), headless: true, userDataDir: profile, args,
        protocolTimeout: 300000,
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return browser;
}

// PNG, 8-bit RGB or RGBA, not interlaced: { width, height, rgb } with rows top to bottom.
function readPng(file) {
    const data = fs.readFileSync(file);
    let pos = 8, width = 0, height = 0, colourType = 0;
    const idat = [];
    while (pos < data.length) {
        const length = data.readUInt32BE(pos);
        const type = data.toString('latin1', pos + 4, pos + 8);
        const body = data.subarray(pos + 8, pos + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) {
                throw new Error(`${file}: only 8-bit RGB or RGBA PNGs`);
            }
            colourType = body[9];
        } else if (type === 'IDAT') {
            idat.push(body);
        }
        pos += 12 + length;
    }
    const bpp = colourType === 6 ? 4 : 3;
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = width * bpp;
    const out = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; ++i) {
            const a = i >= bpp ? out[y * stride + i - bpp] : 0;
            const b = y > 0 ? out[(y - 1) * stride + i] : 0;
            const c = i >= bpp && y > 0 ? out[(y - 1) * stride + i - bpp] : 0;
            let v = line[i];
            if (filter === 1) v += a;
            else if (filter === 2) v += b;
            else if (filter === 3) v += (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out[y * stride + i] = v & 255;
        }
    }
    if (bpp === 3) return { width, height, rgb: out };
    const rgb = Buffer.alloc(width * height * 3);
    for (let i = 0, j = 0; i < out.length; i += 4, j += 3) out.copy(rgb, j, i, i + 3);
    return { width, height, rgb };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(buf) {
    let c = 0xffffffff;
    for (const byte of buf) c = crcTable[(c ^ byte) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
}
function writePng(file, frame) {
    const stride = frame.width * 3;
    const raw = Buffer.alloc((stride + 1) * frame.height);
    for (let y = 0; y < frame.height; ++y) frame.rgb.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(frame.width, 0);
    ihdr.writeUInt32BE(frame.height, 4);
    ihdr[8] = 8;
    ihdr[9] = 2;
    fs.writeFileSync(file, Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
        chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

// Root mean square difference of two frames of one size, as a share of full scale.
function rmse(a, b) {
    if (a.width !== b.width || a.height !== b.height) throw new Error('frames of different sizes');
    let sum = 0;
    for (let i = 0; i < a.rgb.length; ++i) {
        const d = a.rgb[i] - b.rgb[i];
        sum += d * d;
    }
    return Math.sqrt(sum / a.rgb.length) / 255;
}

// The label of the active menu's highlighted item, read out of the game's memory.
const menuItem = (page) => page.evaluate(() => {
    let label = '';
    for (let i = Module._brimvale_menu_item(); Module.HEAPU8[i] !== 0; ++i) {
        label += String.fromCharCode(Module.HEAPU8[i]);
    }
    return label;
});
// Chooses the active menu's item by its label, as a player does: ArrowDown until it is
// highlighted, then Enter.
async function choose(page, label) {
    for (let i = 0; i < 10 && (await menuItem(page)) !== label; ++i) {
        await page.keyboard.press('ArrowDown');
    }
    assert.strictEqual(await menuItem(page), label, `the menu has an item "${label}"`);
    await page.keyboard.press('Enter');
}

module.exports = { serve, launch, readPng, writePng, rmse, menuItem, choose };
