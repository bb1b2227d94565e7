// Runs the benchmark page (bench.html) in headless Chromium and prints the frame rate of the
// title and of every level in the list. Usage: node bench.js SITE_DIR LEVELS_TXT [FRAMES]
'use strict';

const fs = require('fs');
const { serve, launch } = require('./browser.js');

const [siteDir, levelsFile, frames] = process.argv.slice(2);

async function main() {
    const lines = fs.readFileSync(levelsFile, 'latin1').split(/\r?\n/);
    const names = [];
    for (let i = 0; i < lines.length; ++i) {
        if (lines[i] === '') continue;
        names.push(lines[i]);
        ++i;  // its title
    }
    const { server, url } = await serve(siteDir);
    const browser = await launch();
    try {
        const page = await browser.newPage();
        await page.setViewport({ width: 900, height: 1000 });
        const done = new Promise((resolve, reject) => {
            page.on('console', (m) => {
                const text = m.text();
                if (text.startsWith('brimvale-bench ')) resolve(JSON.parse(text.slice(15)));
            });
            page.on('pageerror', (e) => reject(e));
        });
        await page.goto(`${url}/bench.html?frames=${Number(frames) || 300}`);
        const renderer = await page.evaluate(() => {
            const gl = document.createElement('canvas').getContext('webgl');
            const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
            return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
        });
        console.log(`Renderer: ${renderer}`);
        let timer;
        const rows = await Promise.race([done, new Promise((_, reject) => {
            timer = setTimeout(() => reject(new Error('no result in 10 minutes')), 600000);
        })]);
        clearTimeout(timer);
        let slowest = Infinity;
        for (const r of rows) {
            const name = r.level === 'title' ? 'title' : `${r.level} ${names[r.level - 1] || ''}`;
            console.log(`${name.padEnd(16)} ${r.ms.toFixed(2).padStart(7)} ms  ${r.fps.toFixed(0).padStart(5)} fps`);
            slowest = Math.min(slowest, r.fps);
        }
        console.log(`slowest: ${slowest.toFixed(0)} fps (${slowest >= 60 ? 'at least' : 'BELOW'} 60)`);
    } finally {
        await browser.close();
        server.close();
    }
}

main().catch((e) => {
    console.error(e && e.stack ? e.stack : e);
    process.exit(1);
});
