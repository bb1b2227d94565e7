// Runs the benchmark page (bench.html) in headless Chromium and prints the frame rate of the
// title and of every level in the list; then the CPU time the whole browser spends on the game's
// page at its title, beside a page that only clears a WebGL canvas of the same size every
// animation frame, measured in turns. Usage: node bench.js SITE_DIR LEVELS_TXT [FRAMES]
'use strict';

const fs = require('fs');
const { serve, launch } = require('./browser.js');

const [siteDir, levelsFile, frames] = process.argv.slice(2);

// User and system CPU seconds of a process and all its descendants (Linux /proc).
function treeCpuSeconds(rootPid) {
    const parents = new Map(), times = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            parents.set(Number(entry), Number(fields[1]));
            times.set(Number(entry), Number(fields[11]) + Number(fields[12]));
        } catch (e) {
            // gone meanwhile
        }
    }
    const inTree = (pid) => {
        for (let p = pid; p > 1; p = parents.get(p)) if (p === rootPid) return true;
        return false;
    };
    let ticks = 0;
    for (const [pid, t] of times) if (inTree(pid)) ticks += t;
    return ticks / 100;  // USER_HZ
}

// A page that clears a WebGL canvas of `width` x `height` every animation frame, and no more.
const clearPage = (width, height) => `<!doctype html><body style="margin:0;background:#000">
<canvas id="c" width="${width}" height="${height}" style="display:block"></canvas><script>
const gl = document.getElementById('c').getContext('webgl');
window.running = true;
(function frame() { if (window.running) { gl.clearColor(0, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); } requestAnimationFrame(frame); })();
</script></body>`;

// CPU seconds per second of the browser while `page` runs, over `seconds` of wall time.
async function cpuLoad(browser, seconds) {
    const pid = browser.process().pid;
    const cpu0 = treeCpuSeconds(pid), t0 = process.hrtime.bigint();
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    return (treeCpuSeconds(pid) - cpu0) / (Number(process.hrtime.bigint() - t0) / 1e9);
}

async function titleCpu(browser, url) {
    const game = await browser.newPage();
    await game.setViewport({ width: 900, height: 1000 });
    await game.goto(`${url}/index.html`);
    await game.waitForFunction(() => window.Module && Module.gameStarted && Module._brimvale_passes() > 30, { timeout: 120000 });
    const [width, height] = await game.$eval('#canvas', (c) => [c.width, c.height]);
    const clear = await browser.newPage();
    await clear.setViewport({ width: 900, height: 1000 });
    await clear.setContent(clearPage(width, height));
    // In turns, the other page's drawing stopped meanwhile, and the two sums compared.
    const run = (on) => Promise.all([
        game.evaluate((o) => (o === 'game' ? Module.resumeMainLoop() : Module.pauseMainLoop()), on),
        clear.evaluate((o) => { window.running = o === 'clear'; }, on),
    ]);
    const totals = { game: 0, clear: 0 };
    for (let round = 0; round < 3; ++round) {
        for (const name of ['game', 'clear']) {
            await (name === 'game' ? game : clear).bringToFront();  // a page behind gets no frames
            await run(name);
            await new Promise((resolve) => setTimeout(resolve, 500));
            totals[name] += await cpuLoad(browser, 3);
        }
    }
    await game.close();
    await clear.close();
    const ratio = totals.game / totals.clear;
    console.log(`title's CPU at ${width} x ${height}: ${(totals.game / 3).toFixed(2)} s/s, a bare WebGL clear ${(totals.clear / 3).toFixed(2)} s/s: ${ratio.toFixed(2)}x (${ratio <= 1.5 ? 'within' : 'ABOVE'} 1.5x)`);
}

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
        await page.close();
        await titleCpu(browser, url);
    } finally {
        await browser.close();
        server.close();
    }
}

main().catch((e) => {
    console.error(e && e.stack ? e.stack : e);
    process.exit(1);
});
