// The web build in headless Chromium: the page loads and runs the browser's loop, Exit ends it
// and tells the page; then the golden frames' program, on the test's clock, draws the title,
// help, level and pause frames of the desktop's golden test within a small RMSE, Enter starts
// level 1, held arrow keys move the player, Escape pauses, and the console shows no GL error.
// Usage: node browser_test.js SITE_DIR GOLDEN_DIR OUTPUT_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const assert = require('assert');
const { serve, launch, readPng, writePng, rmse } = require('./browser.js');

const [siteDir, goldenDir, outDir] = process.argv.slice(2);
const WAIT = { timeout: 120000, polling: 50 };
// The desktop's frames against the browser's: same game, another rasteriser and text back end.
const MAX_RMSE = 0.03;

// The frame of the game's state now. The page shows and drops a drawn frame as soon as the
// script that drew it returns, so it is drawn again (no game time passes) and read at once.
async function readFrame(page) {
    const b64 = await page.evaluate(() => {
        Module._brimvale_draw_frame();
        const ptr = Module._brimvale_read_frame(800, 600);
        const bytes = Module.HEAPU8.subarray(ptr, ptr + 800 * 600 * 3);
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) {
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        }
        return btoa(text);
    });
    const bottomUp = Buffer.from(b64, 'base64');
    const rgb = Buffer.alloc(bottomUp.length);
    const stride = 800 * 3;
    for (let y = 0; y < 600; ++y) bottomUp.copy(rgb, y * stride, (599 - y) * stride, (600 - y) * stride);
    return { width: 800, height: 600, rgb };
}

const passes = (page, n) => page.evaluate((count) => Module._brimvale_run_passes(count, 0.01), n);
const state = (page) => page.evaluate(() => ({
    menu: Module._brimvale_menu(), help: Module._brimvale_help_shown(),
    level: Module._brimvale_level_index(), goal: Module._brimvale_goal_reached(),
    x: Module._brimvale_player_x(), y: Module._brimvale_player_y(),
    glError: Module._brimvale_gl_error(),
}));

// Puppeteer's own evaluate and waitForFunction count as a user gesture, which would let the
// page start its sound; this waits for `condition` (a function's source) through the
// protocol without one, polling inside the page.
async function waitWithoutGesture(page, condition) {
    const cdp = await page.createCDPSession();
    try {
        const { exceptionDetails } = await cdp.send('Runtime.evaluate', {
            expression: `new Promise((resolve, reject) => {
                const start = performance.now();
                const poll = () => {
                    let ok = false;
                    try { ok = (${condition})(); } catch (e) { ok = false; }
                    if (ok) resolve(true);
                    else if (performance.now() - start > ${WAIT.timeout}) reject(new Error('timed out'));
                    else setTimeout(poll, ${WAIT.polling});
                };
                poll();
            })`,
            awaitPromise: true, returnByValue: true, userGesture: false,
        });
        if (exceptionDetails) throw new Error(`waiting for ${condition}: ${exceptionDetails.text}`);
    } finally {
        await cdp.detach();
    }
}
const inPageWithoutGesture = async (page, expression) => {
    const cdp = await page.createCDPSession();
    try {
        return (await cdp.send('Runtime.evaluate', { expression, returnByValue: true })).result.value;
    } finally {
        await cdp.detach();
    }
};

async function newPage(browser, url, consoleLines) {
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 1000 });
    page.on('console', (m) => consoleLines.push(m.text()));
    page.on('pageerror', (e) => consoleLines.push('page error: ' + e.message));
    await page.goto(url);
    await waitWithoutGesture(page, '() => window.Module && Module.gameStarted && Module._brimvale_passes() > 10');
    return page;
}

async function main() {
    fs.mkdirSync(outDir, { recursive: true });
    const { server, url } = await serve(siteDir);
    const browser = await launch();
    const consoleLines = [];
    const report = {};
    try {
        // The shipped game, on the browser's own loop: it runs, shows the title with its
        // menu, and "Exit" ends the loop and tells the page.
        const game = await newPage(browser, `${url}/index.html`, consoleLines);
        // All five sounds decoded while the page loads; the audio starts with the first key.
        await waitWithoutGesture(game, `() => {
            const audio = Module.brimvaleAudio;
            return audio && audio.buffers.length === 5 && audio.buffers.every((b) => b !== null);
        }`);
        assert.strictEqual(await inPageWithoutGesture(game, 'Module.brimvaleAudio.context.state'),
                           'suspended', 'no sound before a key press or click');
        assert.strictEqual(await inPageWithoutGesture(game, 'Module._brimvale_menu()'), 1,
                           'the title menu is shown');
        await game.screenshot({ path: path.join(outDir, 'page-title.png') });
        await game.keyboard.press('ArrowDown');
        await game.waitForFunction(() => Module.brimvaleAudio.context.state === 'running', WAIT);
        await game.keyboard.press('ArrowDown');
        await game.keyboard.press('Enter');
        await game.waitForFunction(() => Module.gameExited === true, WAIT);
        const stopped = await game.evaluate(() => Module._brimvale_passes());
        await game.waitForFunction((n) => new Promise((resolve) => {
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(Module._brimvale_passes() === n)));
        }), WAIT, stopped);
        const ended = await game.$eval('#status', (e) => e.textContent);
        assert.match(ended, /ended/, 'the page says the game has ended');
        await game.close();

        // The golden frames' program on the test's clock: the desktop golden test's steps.
        const page = await newPage(browser, `${url}/index.html?program=brimvale-fixture`, consoleLines);
        await page.evaluate(() => Module._brimvale_take_clock());
        const compare = async (name) => {
            const frame = await readFrame(page);
            writePng(path.join(outDir, `${name}.web.png`), frame);
            const value = rmse(frame, readPng(path.join(goldenDir, `${name}.png`)));
            report[name] = value;
            console.log(`${name}: RMSE ${(100 * value).toFixed(2)} % against the desktop's frame`);
            assert.ok(value <= MAX_RMSE, `${name} frame RMSE ${value} above ${MAX_RMSE}`);
        };
        await passes(page, 150);
        await compare('title');

        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('Enter');
        await passes(page, 2);
        assert.strictEqual((await state(page)).help, 1, 'Help shows the help screen');
        await compare('help');

        await page.keyboard.press('Escape');
        await page.keyboard.press('ArrowUp');
        await page.keyboard.press('Enter');
        await passes(page, 2);
        const start = await state(page);
        assert.strictEqual(start.menu, 0, 'Enter on Play starts the game');
        assert.strictEqual(start.level, 0, 'on level 1');

        await page.keyboard.down('ArrowLeft');
        await passes(page, 40);
        await page.keyboard.up('ArrowLeft');
        const moved = await state(page);
        // The camera looks down the map's y axis, so the screen's left is the map's +x.
        assert.ok(moved.x > start.x + 1, `held Left moves the player (x ${start.x} to ${moved.x})`);
        assert.strictEqual(moved.y, start.y, 'and only sideways');
        await page.keyboard.down('Alt');
        await passes(page, 1);
        await page.keyboard.up('Alt');
        await passes(page, 200);
        await compare('level');

        await page.keyboard.press('Escape');
        await passes(page, 2);
        assert.strictEqual((await state(page)).menu, 2, 'Escape opens the pause menu');
        await compare('pause');
        await page.screenshot({ path: path.join(outDir, 'page-pause.png') });

        // Keys the browser would act on itself are kept from it (synthetic events, which carry
        // no key code and so do not reach the game) and reach the game (real key presses: the
        // skip-level chord F3 + F10 wins the level).
        const kept = await page.evaluate(() => [
            ['F3', 'F3'], ['F10', 'F10'], ['Alt', 'AltLeft'], ['Control', 'ControlLeft'],
            ['ArrowLeft', 'ArrowLeft', true], ['Escape', 'Escape'],
        ].map(([key, code, ctrlKey]) => {
            const event = new KeyboardEvent('keydown', { key, code, ctrlKey: !!ctrlKey, cancelable: true, bubbles: true });
            document.activeElement.dispatchEvent(event);
            window.dispatchEvent(new KeyboardEvent('keyup', { key, code, bubbles: true }));
            return event.defaultPrevented ? '' : key;
        }).filter((k) => k));
        assert.deepStrictEqual(kept, [], 'keys left to the browser');
        await page.keyboard.press('Escape');
        await passes(page, 2);
        assert.strictEqual((await state(page)).menu, 0, 'Escape closes the pause menu');
        // A key that types a letter reaches the game as that letter.
        await page.keyboard.press('KeyP');
        await passes(page, 2);
        assert.strictEqual((await state(page)).menu, 2, 'P opens the pause menu');
        await page.keyboard.press('Escape');
        await passes(page, 2);
        await page.keyboard.down('F3');
        await page.keyboard.down('F10');
        await passes(page, 3);
        await page.keyboard.up('F10');
        await page.keyboard.up('F3');
        assert.strictEqual((await state(page)).goal, 1, 'F3 + F10 reach the game and skip the level');

        assert.strictEqual((await state(page)).glError, 0, 'no GL error pending');
        await page.close();
    } finally {
        await browser.close();
        server.close();
        fs.writeFileSync(path.join(outDir, 'console.txt'), consoleLines.join('\n') + '\n');
    }
    // WebGL reports errors as "WebGL: INVALID_..."; the driver's performance notes are not errors.
    const glErrors = consoleLines.filter((l) =>
        /WebGL: |GL_INVALID|INVALID_(ENUM|VALUE|OPERATION|FRAMEBUFFER_OPERATION)|CONTEXT_LOST|GL error|GL Driver Message \([^,]*, Error|page error|Aborted/i.test(l));
    assert.deepStrictEqual(glErrors, [], 'the console shows no GL error');
    fs.writeFileSync(path.join(outDir, 'rmse.json'), JSON.stringify(report, null, 1) + '\n');
    console.log('browser test passed');
}

main().catch((e) => {
    console.error(e && e.stack ? e.stack : e);
    process.exit(1);
});
