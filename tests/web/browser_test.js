// The web build in headless Chromium. The shipped page: what the first title frame costs to
// download and its progress bar, the canvas at every window size, the keys it keeps from the
// browser while the game runs and after it has ended, mute, and "Play again"; the messages for
// no WebGL, a file, a failed download, a lost context and a crash; a phone in landscape
// winning level 1 with touches only and then playing on with a gamepad. The golden frames'
// program, on the test's clock, draws the title, help, level and pause frames of the desktop's
// golden test within a small RMSE, and pauses when the page is left. The console shows no GL
// error. Usage: node browser_test.js SITE_DIR GOLDEN_DIR OUTPUT_DIR SOUND_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const assert = require('assert');
const { KnownDevices } = require('puppeteer-core');
const { serve, launch, readPng, writePng, rmse, choose } = require('./browser.js');

const [siteDir, goldenDir, outDir, soundDir] = process.argv.slice(2);
// Every sound the build made from the table of sounds.
const SOUNDS = fs.readdirSync(soundDir).filter((f) => f.endsWith('.wav')).length;
const WAIT = { timeout: 120000, polling: 50 };
// The desktop's frames against the browser's: same game, another rasteriser and text back end.
const MAX_RMSE = 0.03;
// What the first title frame may cost to download, every file of the page counted as sent.
const MAX_FIRST_FRAME_BYTES = 800 * 1000;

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

function listen(page, consoleLines) {
    page.on('console', (m) => consoleLines.push(m.text()));
    page.on('pageerror', (e) => consoleLines.push('page error: ' + e.message));
}

// A page of the game, started; `before` prepares the page before it loads.
async function newPage(browser, url, consoleLines, before = async () => {}) {
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 1000 });
    listen(page, consoleLines);
    await before(page);
    await page.goto(url);
    await waitWithoutGesture(page, '() => window.Module && Module.gameStarted && Module._brimvale_passes() > 10');
    return page;
}
const started = (page) => page.waitForFunction(() => window.Module && Module.gameStarted && Module._brimvale_passes() > 2, WAIT);
const message = (page) => page.$eval('#message', (e) => e.textContent);
const actionButton = (page) => page.$eval('#action', (e) => (e.hidden ? null : e.textContent));
async function waitForMessage(page, pattern) {
    try {
        await page.waitForFunction((source) => {
            const status = document.getElementById('status');
            return !status.hidden && new RegExp(source).test(document.getElementById('message').textContent);
        }, WAIT, pattern.source);
    } catch (e) {
        throw new Error(`no message like ${pattern}; the page says "${await message(page).catch(() => '?')}"`);
    }
    return message(page);
}
// The main loop has stopped: no pass over two animation frames.
async function loopStopped(page) {
    const now = await page.evaluate(() => Module._brimvale_passes());
    return page.evaluate((n) => new Promise((resolve) => {
        requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => resolve(Module._brimvale_passes() === n))));
    }), now);
}

// The canvas and the game's picture in it, in CSS pixels and in the backing store's.
const measure = (page) => page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return {
        left: r.left, top: r.top, width: r.width, height: r.height,
        backing: [c.width, c.height], dpr: devicePixelRatio, window: [innerWidth, innerHeight],
        picture: [0, 1, 2, 3].map((i) => Module._brimvale_viewport(i)),
    };
});
// Until the page has sized the backing store and the game has drawn into it.
const settled = (page) => page.waitForFunction(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    if (c.width !== Math.round(r.width * devicePixelRatio) || c.height !== Math.round(r.height * devicePixelRatio)) return false;
    const w = Module._brimvale_viewport(2), h = Module._brimvale_viewport(3);
    return Math.abs(w * 3 - h * 4) <= 4 && (w === c.width || h === c.height);
}, WAIT);
function checkPicture(m, name) {
    const [w, h] = m.backing;
    const [px, py, pw, ph] = m.picture;
    assert.ok(Math.abs(pw * 3 - ph * 4) <= 4, `${name}: the picture is 4:3 (${pw} x ${ph})`);
    assert.ok(pw === w || ph === h, `${name}: the picture fills the width or the height of ${w} x ${h}`);
    assert.ok(Math.abs(2 * px + pw - w) <= 1 && Math.abs(2 * py + ph - h) <= 1, `${name}: the picture is centred`);
}

// keydown events the page is asked to let through or cancel: [key, code, modifiers].
const gameKeys = [
    ['ArrowUp', 'ArrowUp'], ['ArrowDown', 'ArrowDown'], ['ArrowLeft', 'ArrowLeft'],
    ['ArrowRight', 'ArrowRight'], ['Escape', 'Escape'], ['Alt', 'AltLeft', { altKey: true }],
    ['Control', 'ControlLeft', { ctrlKey: true }], ['ArrowLeft', 'ArrowLeft', { ctrlKey: true }],
    ['F3', 'F3'], ['F10', 'F10'], ['p', 'KeyP'], ['c', 'KeyC'], ['f', 'KeyF'], ['i', 'KeyI'],
    ['m', 'KeyM'], ['Enter', 'Enter'],
];
const browserKeys = [
    ['F5', 'F5'], ['r', 'KeyR', { ctrlKey: true }], ['F11', 'F11'], ['F12', 'F12'], ['Tab', 'Tab'],
    ['+', 'Equal', { ctrlKey: true }], ['-', 'Minus', { ctrlKey: true }], ['0', 'Digit0', { ctrlKey: true }],
    ['l', 'KeyL', { ctrlKey: true }], ['f', 'KeyF', { ctrlKey: true }], ['F1', 'F1'], ['x', 'KeyX'],
];
const keyName = ([key, , mods = {}]) => (mods.ctrlKey && key !== 'Control' ? 'Ctrl+' : '') + key;
// The keys of `table` whose keydown the page cancels, sent to the element with id `target`.
// Synthetic events carry no key code, so the game does not act on them.
const cancelledKeys = (page, table, target) => page.evaluate((keys, targetId) => {
    const element = document.getElementById(targetId);
    return keys.filter(([key, code, mods]) => {
        const down = new KeyboardEvent('keydown', Object.assign({ key, code, bubbles: true, cancelable: true }, mods));
        element.dispatchEvent(down);
        element.dispatchEvent(new KeyboardEvent('keyup', Object.assign({ key, code, bubbles: true }, mods)));
        return down.defaultPrevented;
    }).map(([key, , mods]) => ((mods || {}).ctrlKey && key !== 'Control' ? 'Ctrl+' : '') + key);
}, table, target);

// The shipped page: download, sizes, keys, mute, the end and "Play again".
async function shippedPage(browser, url, outDir, consoleLines, report) {
    const sent = new Map();
    let cdp;
    const page = await newPage(browser, `${url}/index.html`, consoleLines, async (p) => {
        // Every text the status box shows, as it shows it.
        await p.evaluateOnNewDocument(() => {
            window.testMessages = [];
            document.addEventListener('DOMContentLoaded', () => {
                const m = document.getElementById('message');
                new MutationObserver(() => window.testMessages.push(m.textContent))
                    .observe(m, { childList: true, characterData: true, subtree: true });
            });
        });
        // A slowish line, so that the bar has steps to show.
        cdp = await p.createCDPSession();
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {
            offline: false, latency: 20, downloadThroughput: 4e6, uploadThroughput: 1e6,
        });
        cdp.on('Network.responseReceived', (e) => {
            const h = e.response.headers;
            sent.set(e.requestId, { url: e.response.url, encoding: h['Content-Encoding'] || h['content-encoding'] || '', bytes: 0 });
        });
        cdp.on('Network.loadingFinished', (e) => {
            if (sent.has(e.requestId)) sent.get(e.requestId).bytes = e.encodedDataLength;
        });
    });
    // Every sound decoded while the page loads; the audio starts with the first key.
    assert.ok(SOUNDS > 0, `sound files in ${soundDir}`);
    await waitWithoutGesture(page, `() => {
        const audio = Module.brimvaleAudio;
        return audio && audio.buffers.length === ${SOUNDS} && audio.buffers.every((b) => b !== null);
    }`);
    assert.strictEqual(await inPageWithoutGesture(page, 'Module.brimvaleAudio.context.state'),
                       'suspended', 'no sound before a key press or click');
    assert.strictEqual(await inPageWithoutGesture(page, 'Module._brimvale_menu()'), 1, 'the title menu is shown');

    const files = [...sent.values()];
    const total = files.reduce((n, f) => n + f.bytes, 0);
    report.firstTitleFrameBytes = total;
    console.log(`first title frame: ${total} bytes sent (${files.map((f) => `${path.basename(f.url)} ${f.bytes}${f.encoding ? ' ' + f.encoding : ''}`).join(', ')})`);
    assert.ok(total <= MAX_FIRST_FRAME_BYTES, `${total} bytes sent for the first title frame`);
    for (const ext of ['js', 'wasm', 'data']) {
        const file = files.find((f) => f.url.endsWith(`/brimvale.${ext}`));
        assert.ok(file, `brimvale.${ext} was downloaded`);
        assert.match(file.encoding, /^(br|gzip)$/, `brimvale.${ext} came compressed`);
    }
    const percents = (await inPageWithoutGesture(page, 'window.testMessages'))
        .map((m) => /^Loading\.\.\. (\d+) %$/.exec(m)).filter(Boolean).map((m) => Number(m[1]));
    assert.ok(percents.some((p) => p > 0 && p < 100), `the bar showed a share on the way: ${percents}`);
    assert.strictEqual(percents[percents.length - 1], 100, 'and ended at 100 %');
    assert.deepStrictEqual([...percents].sort((a, b) => a - b), percents, 'never going back');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await page.screenshot({ path: path.join(outDir, 'page-title.png') });

    // The canvas fills the page's width and the height above the bar (the whole screen in
    // full screen), its backing store is that size in device pixels, and the game draws its
    // 4:3 picture in the middle of it.
    const sizes = [
        { name: 'small', width: 320, height: 240, dpr: 1 },
        { name: 'wide', width: 1600, height: 700, dpr: 1 },
        { name: 'large', width: 2560, height: 1440, dpr: 1 },
        { name: 'dpr2', width: 900, height: 700, dpr: 2 },
        { name: 'fullscreen', width: 1920, height: 1080, dpr: 1, fullscreen: true },
    ];
    for (const size of sizes) {
        await page.setViewport({ width: size.width, height: size.height, deviceScaleFactor: size.dpr });
        if (size.fullscreen) {
            await page.click('#fullscreen');
            await page.waitForFunction(() => document.fullscreenElement === document.getElementById('stage'), WAIT);
        }
        await settled(page);
        const m = await measure(page);
        report.sizes = Object.assign(report.sizes || {}, { [size.name]: m });
        assert.strictEqual(m.dpr, size.dpr, `${size.name}: device pixel ratio`);
        assert.ok(m.left === 0 && m.width === size.width, `${size.name}: the canvas spans the window (${m.left}, ${m.width})`);
        assert.ok(m.top >= 0 && m.top + m.height <= size.height, `${size.name}: the whole canvas is in view (${m.top} + ${m.height})`);
        if (size.fullscreen) assert.strictEqual(m.height, size.height, 'full screen: the whole height');
        else assert.ok(m.height >= size.height - 50, `${size.name}: the canvas takes the height but the bar's (${m.height})`);
        assert.deepStrictEqual(m.backing, [Math.round(m.width * size.dpr), Math.round(m.height * size.dpr)],
                               `${size.name}: the backing store is the CSS size in device pixels`);
        checkPicture(m, size.name);
        await page.screenshot({ path: path.join(outDir, `size-${size.name}.png`) });
        if (size.fullscreen) {
            await page.evaluate(() => document.exitFullscreen());
            await page.waitForFunction(() => !document.fullscreenElement, WAIT);
        }
    }
    await page.setViewport({ width: 900, height: 1000 });
    await settled(page);

    // While the game runs, the canvas having the focus, only its own keys are cancelled; on a
    // button of the page, none.
    assert.deepStrictEqual(await cancelledKeys(page, gameKeys.concat(browserKeys), 'canvas'), gameKeys.map(keyName),
                           'while the game runs, exactly the game\'s keys are cancelled');
    await page.focus('#mute');
    assert.deepStrictEqual(await cancelledKeys(page, gameKeys.slice(0, 4), 'mute'), [], 'on another control, no key is cancelled');

    // Mute: the page's button and M switch the same sound.
    await page.click('#mute');
    assert.strictEqual(await page.evaluate(() => Module._brimvale_muted()), 1, 'the button mutes');
    assert.strictEqual(await page.$eval('#mute', (e) => e.textContent), 'Sound: off');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'canvas', 'the keys go back to the game');
    await page.keyboard.press('KeyM');
    assert.strictEqual(await page.evaluate(() => Module._brimvale_muted()), 0, 'M switches the sound on again');
    assert.strictEqual(await page.$eval('#mute', (e) => e.textContent), 'Sound: on', 'and the button shows it');

    // "Exit" ends the loop and tells the page, which offers "Play again".
    await page.keyboard.press('ArrowDown');
    await page.waitForFunction(() => Module.brimvaleAudio.context.state === 'running', WAIT);
    await choose(page, 'Exit');
    await page.waitForFunction(() => Module.gameExited === true, WAIT);
    assert.ok(await loopStopped(page), 'no pass after Exit');
    report.messages = Object.assign(report.messages || {}, { ended: await message(page) });
    assert.strictEqual(await message(page), 'The game has ended.');
    assert.strictEqual(await actionButton(page), 'Play again');
    assert.deepStrictEqual(await cancelledKeys(page, gameKeys.filter(([k]) => k !== 'Enter').concat(browserKeys), 'canvas'), [],
                           'after the end, every key is the browser\'s');
    // Enter plays again: the page starts afresh, on the title.
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
    await started(page);
    assert.strictEqual(await page.evaluate(() => Module._brimvale_menu()), 1, 'Play again starts on the title');
    // Escape on the title ends the game (as on the desktop); the button plays again too.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => Module.gameExited === true, WAIT);
    await Promise.all([page.waitForNavigation(), page.click('#action')]);
    await started(page);
    assert.strictEqual(await page.evaluate(() => Module._brimvale_menu()), 1, 'the button starts on the title');
    await page.close();
}

// The messages of a page that cannot run the game, in the page.
async function failures(browser, url, siteDir, report) {
    const lines = [];  // errors are the point here: kept out of the GL error check
    const messages = {};

    const file = await browser.newPage();
    listen(file, lines);
    await file.goto('file://' + path.resolve(siteDir, 'index.html'));
    messages.file = await waitForMessage(file, /opened as a file/);
    assert.match(messages.file, /scripts\/web/, 'it says how to serve the page');
    await file.close();

    // The data fails once; "Try again" fetches it again and the game starts.
    const retry = await browser.newPage();
    listen(retry, lines);
    await retry.setRequestInterception(true);
    let failOnce = true;
    retry.on('request', (request) => {
        if (failOnce && request.url().endsWith('/brimvale.data')) {
            failOnce = false;
            request.respond({ status: 503, body: '' });
        } else {
            request.continue();
        }
    });
    await retry.goto(`${url}/index.html`);
    messages.download = await waitForMessage(retry, /could not be downloaded/);
    assert.match(messages.download, /brimvale\.data: 503/, 'it names the file and the answer');
    assert.strictEqual(await actionButton(retry), 'Try again');
    await retry.click('#action');
    await started(retry);

    // A fault inside the running program: the page says so and the loop stops.
    await retry.evaluate(() => {
        Module.ctx.clear = () => { throw new Error('a test fault'); };
    });
    messages.crash = await waitForMessage(retry, /stopped on an error/);
    assert.match(messages.crash, /a test fault/, 'it names the error');
    assert.strictEqual(await actionButton(retry), 'Restart');
    assert.ok(await loopStopped(retry), 'no pass after the crash');
    await retry.close();

    const lost = await newPage(browser, `${url}/index.html`, lines);
    await lost.evaluate(() => Module.ctx.getExtension('WEBGL_lose_context').loseContext());
    messages.contextLost = await waitForMessage(lost, /context was lost/);
    assert.strictEqual(await actionButton(lost), 'Restart');
    assert.ok(await loopStopped(lost), 'no pass without a context');
    await Promise.all([lost.waitForNavigation(), lost.click('#action')]);
    await started(lost);
    await lost.close();

    const noGl = await launch(['--disable-webgl']);
    try {
        const page = await noGl.newPage();
        listen(page, lines);
        await page.goto(`${url}/index.html`);
        messages.noWebGL = await waitForMessage(page, /needs WebGL/);
        assert.strictEqual(await page.evaluate(() => !!window.Module.gameStarted), false);
    } finally {
        await noGl.close();
    }
    for (const [name, text] of Object.entries(messages)) console.log(`message, ${name}: "${text}"`);
    report.messages = Object.assign(report.messages || {}, messages);
}

// A pad of the Gamepad API's standard mapping that the test holds buttons on.
function injectPad() {
    const pad = {
        id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
        axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    };
    window.testPad = {
        attached: false,
        set(button, on) {
            this.attached = true;
            pad.buttons[button] = { pressed: on, touched: on, value: on ? 1 : 0 };
            pad.timestamp += 1;
        },
    };
    Object.defineProperty(navigator, 'getGamepads', { value: () => [window.testPad.attached ? pad : null] });
}
const padButton = { A: 0, B: 1, Y: 3, Start: 9, DpadLeft: 14 };

// A phone held landscape: level 1 won with touches only, then a gamepad plays on.
async function phone(browser, url, outDir, consoleLines, report) {
    const page = await newPage(browser, `${url}/index.html`, consoleLines, async (p) => {
        await p.emulate(KnownDevices['Pixel 5 landscape']);
        await p.evaluateOnNewDocument(injectPad);
    });
    await page.evaluate(() => Module._brimvale_take_clock());
    await passes(page, 10);
    assert.strictEqual(await page.$eval('#touch', (e) => e.hidden), true, 'no touch controls before a touch');
    const centre = await page.$eval('#canvas', (e) => { const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
    await page.touchscreen.tap(centre[0], centre[1]);
    await page.waitForFunction(() => !document.getElementById('touch').hidden, WAIT);
    await passes(page, 2);
    await page.screenshot({ path: path.join(outDir, 'phone-landscape.png') });
    const m = await measure(page);
    report.sizes = Object.assign(report.sizes || {}, { phone: m });
    assert.deepStrictEqual([m.width, m.height], [851, 393], 'the game takes the whole phone screen');
    checkPicture(m, 'phone');
    // The controls lie beside the picture, not over it.
    const pictureLeft = m.picture[0] / m.dpr, pictureRight = (m.picture[0] + m.picture[2]) / m.dpr;
    const controls = await page.$$eval('#stick, #buttons button', (all) => all.map((e) => {
        const r = e.getBoundingClientRect();
        return { name: e.textContent || 'stick', left: r.left, right: r.right, top: r.top, bottom: r.bottom, x: r.x + r.width / 2, y: r.y + r.height / 2 };
    }));
    for (const c of controls) {
        assert.ok(c.right <= pictureLeft + 1 || c.left >= pictureRight - 1, `${c.name} beside the picture`);
        assert.ok(c.top >= 0 && c.bottom <= 393, `${c.name} on the screen`);
    }
    const control = Object.fromEntries(controls.map((c) => [c.name, c]));
    // A touch held over two passes: held keys are read by the steps.
    const tap = async (name) => {
        const touch = await page.touchscreen.touchStart(control[name].x, control[name].y);
        await passes(page, 2);
        await touch.end();
        await passes(page, 2);
    };

    await tap('Enter');
    let s = await state(page);
    assert.deepStrictEqual([s.menu, s.level], [0, 0], 'Enter on the title starts level 1');
    const stick = control.stick;
    // Level 1 starts round a corner from the crossing: right to the wall, then up.
    const hold = async (x, y) => {
        const push = await page.touchscreen.touchStart(x, y);
        await passes(page, 130);
        await push.end();
        await passes(page, 2);
        return state(page);
    };
    const across = await hold(stick.right - 6, stick.y);
    assert.ok(Math.abs(across.x - s.x) > 1 && across.y === s.y, `the stick walks right (${s.x},${s.y} to ${across.x},${across.y})`);
    const walked = await hold(stick.x, stick.top + 6);
    assert.ok(Math.abs(walked.y - across.y) > 1 && walked.x === across.x, `the stick walks up (${across.x},${across.y} to ${walked.x},${walked.y})`);
    for (let i = 0; i < 40 && !(await state(page)).goal; ++i) await passes(page, 50);
    assert.strictEqual((await state(page)).goal, 1, 'the lit share reaches the goal');
    await tap('Enter');
    assert.strictEqual((await state(page)).level, 1, 'Enter moves on to level 2: level 1 won by touch');
    // Level 2 gives lights to set down (level 1 none).
    const lights = await page.evaluate(() => Module._brimvale_player_lights());
    assert.ok(lights > 0, 'level 2 has lights to set');
    await tap('Light');
    assert.strictEqual(await page.evaluate(() => Module._brimvale_player_lights()), lights - 1, 'Light sets one down');
    await tap('Pause');
    assert.strictEqual((await state(page)).menu, 2, 'Pause opens the pause menu');
    await tap('Enter');  // Resume
    assert.strictEqual((await state(page)).menu, 0, 'Enter resumes');

    // A gamepad: the touch controls give way, and the pad plays as the keyboard does.
    const pad = async (button, on, count = 2) => {
        await page.evaluate((b, o) => window.testPad.set(b, o), button, on);
        await passes(page, count);
    };
    await pad(padButton.Start, true);
    await page.waitForFunction(() => document.getElementById('touch').hidden, WAIT);
    await pad(padButton.Start, false);
    assert.strictEqual((await state(page)).menu, 2, 'Start pauses');
    await pad(padButton.B, true);
    await pad(padButton.B, false);
    assert.strictEqual((await state(page)).menu, 0, 'B goes back to play');
    s = await state(page);
    await pad(padButton.DpadLeft, true, 40);
    await pad(padButton.DpadLeft, false);
    const moved = await state(page);
    assert.ok(moved.x > s.x + 1 && moved.y === s.y, `the D-pad walks (${s.x} to ${moved.x})`);
    await passes(page, 110);  // a second after the last light, the next may be set
    const before = await page.evaluate(() => Module._brimvale_player_lights());
    await pad(padButton.Y, true);
    await pad(padButton.Y, false);
    assert.strictEqual(await page.evaluate(() => Module._brimvale_player_lights()), before - 1, 'Y sets a light');
    assert.strictEqual((await state(page)).glError, 0, 'no GL error pending');
    await page.close();
}

// The golden frames' program on the test's clock: the desktop golden test's steps, at the
// golden frames' size.
async function goldenFrames(browser, url, outDir, consoleLines, report) {
    const page = await newPage(browser, `${url}/index.html?program=brimvale-fixture`, consoleLines);
    await page.addStyleTag({ content: '#stage { width: 800px !important; height: 600px !important; }' });
    await page.waitForFunction(() => document.getElementById('canvas').width === 800 && document.getElementById('canvas').height === 600, WAIT);
    await page.evaluate(() => Module._brimvale_take_clock());
    const compare = async (name) => {
        const frame = await readFrame(page);
        writePng(path.join(outDir, `${name}.web.png`), frame);
        const value = rmse(frame, readPng(path.join(goldenDir, `${name}.png`)));
        report[name] = value;
        console.log(`${name}: RMSE ${(100 * value).toFixed(2)} % against the desktop's frame`);
        assert.ok(value <= MAX_RMSE, `${name} frame RMSE ${value} above ${MAX_RMSE}`);
    };
    // Leaving the page pauses play only.
    const leave = async (how) => {
        await page.evaluate((kind) => {
            if (kind === 'blur') {
                window.dispatchEvent(new FocusEvent('blur'));
            } else {
                Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
                document.dispatchEvent(new Event('visibilitychange'));
                delete document.visibilityState;
            }
        }, how);
        await passes(page, 2);
    };
    await passes(page, 150);
    await leave('blur');
    assert.strictEqual((await state(page)).menu, 1, 'leaving the page on the title changes nothing');
    await compare('title');

    await choose(page, 'Help');
    await passes(page, 2);
    assert.strictEqual((await state(page)).help, 1, 'Help shows the help screen');
    await leave('hidden');
    assert.strictEqual((await state(page)).help, 1, 'leaving the page on the help changes nothing');
    await compare('help');

    await page.keyboard.press('Escape');
    await choose(page, 'Play');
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
    await page.keyboard.press('Escape');
    await passes(page, 2);
    assert.strictEqual((await state(page)).menu, 0, 'Escape closes the pause menu');
    // A key that types a letter reaches the game as that letter.
    await page.keyboard.press('KeyP');
    await passes(page, 2);
    assert.strictEqual((await state(page)).menu, 2, 'P opens the pause menu');
    await page.keyboard.press('Escape');
    await passes(page, 2);
    for (const how of ['blur', 'hidden']) {
        await leave(how);
        assert.strictEqual((await state(page)).menu, 2, `leaving the page (${how}) in play pauses`);
        await page.keyboard.press('Escape');
        await passes(page, 2);
        assert.strictEqual((await state(page)).menu, 0, 'and Escape goes on playing');
    }
    // The keys the page keeps from the browser still reach the game: the skip-level chord
    // F3 + F10 wins the level.
    await page.keyboard.down('F3');
    await page.keyboard.down('F10');
    await passes(page, 3);
    await page.keyboard.up('F10');
    await page.keyboard.up('F3');
    assert.strictEqual((await state(page)).goal, 1, 'F3 + F10 reach the game and skip the level');

    assert.strictEqual((await state(page)).glError, 0, 'no GL error pending');
    await page.close();
}

async function main() {
    fs.mkdirSync(outDir, { recursive: true });
    const { server, url } = await serve(siteDir);
    const browser = await launch();
    const consoleLines = [];
    const report = {};
    try {
        await shippedPage(browser, url, outDir, consoleLines, report);
        await failures(browser, url, siteDir, report);
        await phone(browser, url, outDir, consoleLines, report);
        await goldenFrames(browser, url, outDir, consoleLines, report);
    } finally {
        await browser.close();
        server.close();
        fs.writeFileSync(path.join(outDir, 'console.txt'), consoleLines.join('\n') + '\n');
        fs.writeFileSync(path.join(outDir, 'report.json'), JSON.stringify(report, null, 1) + '\n');
    }
    // WebGL reports errors as "WebGL: INVALID_..."; the driver's performance notes are not errors.
    const glErrors = consoleLines.filter((l) =>
        /WebGL: |GL_INVALID|INVALID_(ENUM|VALUE|OPERATION|FRAMEBUFFER_OPERATION)|CONTEXT_LOST|GL error|GL Driver Message \([^,]*, Error|page error|Aborted/i.test(l));
    assert.deepStrictEqual(glErrors, [], 'the console shows no GL error');
    const frames = Object.fromEntries(['title', 'help', 'level', 'pause'].map((n) => [n, report[n]]));
    fs.writeFileSync(path.join(outDir, 'rmse.json'), JSON.stringify(frames, null, 1) + '\n');
    console.log('browser test passed');
}

main().catch((e) => {
    console.error(e && e.stack ? e.stack : e);
    process.exit(1);
});
