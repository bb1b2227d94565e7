// The level workshop in headless Chromium: a small level painted with real pointer and key
// events, played and won with key presses in the game on the same page, judged by the
// worker, shared as a link that plays the same level in a fresh page, exported and compiled
// by brimvale-map to the game's own picture; a shipped level imported and exported byte for
// byte; wrong links answered with a message and nothing else; painting by touch on a phone.
// Usage: node workshop_test.js SITE_DIR GAME_DIR SOURCE_ROOT OUTPUT_DIR
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('assert');
const { execFileSync } = require('child_process');
const { KnownDevices } = require('puppeteer-core');
const { serve, launch, choose } = require('./browser.js');

const [siteDir, gameDir, sourceRoot, outDir] = process.argv.slice(2);
const WAIT = { timeout: 120000, polling: 50 };

function listen(page, lines) {
    page.on('console', (m) => lines.push(`${m.type()}: ${m.text()}`));
    page.on('pageerror', (e) => lines.push(`pageerror: ${e.message}`));
}

async function openEditor(browser, url, lines, before = async () => {}) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 900 });
    listen(page, lines);
    await before(page);
    await page.goto(url);
    await page.waitForFunction(() => !document.getElementById('play').disabled, WAIT);
    return page;
}

// The page position of the middle of cell (x, y) of the grid, rows from the top.
async function cellPoint(page, x, y) {
    return page.evaluate((cx, cy) => {
        const r = document.getElementById('grid').getBoundingClientRect();
        const size = r.width / window.workshop.level.width;
        return [r.left + (cx + 0.5) * size, r.top + (cy + 0.5) * size];
    }, x, y);
}
const rows = (page) => page.evaluate(() => {
    const l = window.workshop.level;
    return Array.from({ length: l.height }, (_, y) => l.cells.slice(y * l.width, (y + 1) * l.width).join(''));
});

// Sets a field as a person does: select it all, type, leave it.
async function typeInto(page, selector, text) {
    await page.click(selector, { clickCount: 3 });
    await page.keyboard.type(text);
    await page.keyboard.press('Tab');
}

// Plays the level shown with key presses: one light set down, then the goal; returns the
// recorded keys.
async function winWithKeys(page) {
    await page.waitForFunction(() => Module._brimvale_menu() === 0 && Module._brimvale_player_lights() === 1, WAIT);
    await page.keyboard.down('Alt');
    await page.waitForFunction(() => Module._brimvale_player_lights() === 0, WAIT);
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => Module._brimvale_goal_reached() === 1, WAIT);
}

// What brimvale-sim prints for KEYS replayed on the map picture TGA (bytes).
function simJson(tga, keys, name) {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'brimvale-workshop-'));
    try {
        fs.mkdirSync(path.join(root, 'lvls'));
        fs.writeFileSync(path.join(root, 'lvls', `${name}.tga`), tga);
        fs.writeFileSync(path.join(root, 'solution.keys'), keys);
        return JSON.parse(execFileSync(path.join(gameDir, 'brimvale-sim'),
            ['--root', root, name, '--input', path.join(root, 'solution.keys'), '--until-goal', '--cells'],
            { encoding: 'utf8' }));
    } finally {
        fs.rmSync(root, { recursive: true, force: true });
    }
}
const gamePicture = async (page) => Buffer.from(await page.evaluate(() => {
    const bytes = Module.FS.readFile('/lvls/workshop.tga');
    return btoa(String.fromCharCode.apply(null, bytes));
}), 'base64');

// Files the page downloads land in `dir`; resolves with the path of the next one.
async function downloadsInto(page, dir) {
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, eventsEnabled: true });
    const names = new Map();
    const waiting = [];
    cdp.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
    cdp.on('Browser.downloadProgress', (e) => {
        if (e.state === 'completed' && waiting.length) waiting.shift()(path.join(dir, names.get(e.guid)));
    });
    return () => new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('no download')), WAIT.timeout);
        waiting.push((file) => { clearTimeout(timer); resolve(file); });
    });
}

async function paintPlayShare(browser, url, lines, report) {
    const page = await openEditor(browser, `${url}/editor.html`, lines);
    const nextDownload = await downloadsInto(page, outDir);

    // An 8 x 8 room: the size chosen, New, then a darkness source clicked, a stone wall
    // dragged, a breakable wall set from the keyboard, the settings typed.
    await page.select('#width', '8');
    await page.select('#height', '8');
    await page.click('#new');
    await page.click('#tools [data-tool=dark]');
    let [x, y] = await cellPoint(page, 3, 2);
    await page.mouse.click(x, y);
    await page.click('#tools [data-tool=stone]');
    [x, y] = await cellPoint(page, 1, 6);
    await page.mouse.move(x, y);
    await page.mouse.down();
    [x, y] = await cellPoint(page, 2, 6);
    await page.mouse.move(x, y, { steps: 4 });
    await page.mouse.up();
    await page.focus('#grid');
    await page.keyboard.press('3');  // breakable
    for (let i = 0; i < 6; ++i) await page.keyboard.press('ArrowRight');  // from (1, 6) to the wall
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press(' ');
    await typeInto(page, '#title', 'Small Room');
    await typeInto(page, '#goal', '85');
    await typeInto(page, '#lights', '1');
    const painted = ['########', '#......#', '#..o...#', '#......#', '#...@..#', '#......#', '###...b#', '########'];
    assert.deepStrictEqual(await rows(page), painted, 'mouse clicks, a drag and keys paint the cells');

    // Undo takes back the breakable wall, redo brings it again.
    await page.focus('#grid');
    await page.keyboard.down('Control');
    await page.keyboard.press('z');  // the lights
    await page.keyboard.press('z');  // the goal
    await page.keyboard.press('z');  // the title
    await page.keyboard.press('z');  // the breakable wall
    await page.keyboard.up('Control');
    assert.strictEqual((await rows(page))[6], '###....#', 'Ctrl+Z undoes the last cell');
    for (let i = 0; i < 4; ++i) await page.click('#redo');
    assert.deepStrictEqual(await rows(page), painted, 'Redo repaints it');
    const source = await page.evaluate(() => window.workshop.exportText());
    assert.strictEqual(source, 'title: Small Room\ngoal: 85\nlights: 1\nmap:\n' + painted.join('\n') + '\n',
                       'the source text is the format of content/levels');

    // The judge: the checker's findings and the solver's verdict for what is painted.
    const judged = (goal) => page.waitForFunction((g) => {
        const v = document.getElementById('verdict');
        return !v.hasAttribute('aria-busy') && v.textContent.includes(`the goal of ${g} %`);
    }, WAIT, goal);
    await judged(85);
    assert.match(await page.$eval('#verdict', (e) => e.innerText), /can be won/);
    const verdict = await page.$eval('#verdict', (e) => ({ text: e.innerText, greedy: e.dataset.greedyWins }));
    assert.match(verdict.text, /Greedy play wins it/, 'one light anywhere wins: greedy play wins');
    assert.match(verdict.text, /Suggested goal: \d+ %/);
    assert.match(await page.$eval('#check', (e) => e.innerText), /nothing to warn about/);
    await page.screenshot({ path: path.join(outDir, 'workshop-verdict.png') });

    // Played at once (P), won with key presses, back in the editor as it was.
    await page.focus('#grid');
    await page.keyboard.press('p');
    await page.waitForFunction(() => document.body.classList.contains('playing'), WAIT);
    await winWithKeys(page);
    await page.screenshot({ path: path.join(outDir, 'workshop-won.png') });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.body.classList.contains('playing'), WAIT);
    assert.deepStrictEqual(await rows(page), painted, 'the editor is where it was left');
    // Quit in the pause menu comes back to the editor too.
    await page.keyboard.press('p');
    await page.waitForFunction(() => document.body.classList.contains('playing') && Module._brimvale_menu() === 0, WAIT);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => Module._brimvale_menu() === 2, WAIT);
    await choose(page, 'Quit');
    await page.waitForFunction(() => !document.body.classList.contains('playing'), WAIT);
    const keys = await page.evaluate(() => window.workshop.solution.keys);
    assert.match(keys, /^tick \d+$/m, 'the solution is a recording of the game');
    const picture = await gamePicture(page);

    // The solution replays to the goal in the simulator, on the picture brimvale-map makes of
    // the exported source, which is the game's picture byte for byte.
    await page.click('#export');
    const exported = await nextDownload();
    assert.strictEqual(fs.readFileSync(exported, 'utf8'), source, 'Export writes the source text');
    const compiled = path.join(outDir, 'workshop.tga');
    execFileSync(path.join(gameDir, 'brimvale-map'), ['compile', exported, compiled]);
    assert.ok(fs.readFileSync(compiled).equals(picture), 'brimvale-map compiles the export to the game\'s picture');
    const before = simJson(picture, keys, 'workshop');
    assert.strictEqual(before.goalReached, true, 'the simulator replays the win');

    // Shared: the link opens the game page, which plays the same level.
    await page.click('#share');
    await page.waitForFunction(() => document.getElementById('share-link').value !== '', WAIT);
    const link = await page.$eval('#share-link', (e) => e.value);
    assert.ok(link.startsWith(`${url}/index.html#level=`), link);
    const fresh = await browser.newPage();
    await fresh.setViewport({ width: 900, height: 800 });
    listen(fresh, lines);
    await fresh.goto(link);
    await fresh.waitForFunction(() => window.Module && Module.gameStarted && Module._brimvale_level_index() >= 0 &&
                                Module._brimvale_menu() === 0, WAIT);
    assert.ok((await gamePicture(fresh)).equals(picture), 'the link carries the same level');
    const after = simJson(await gamePicture(fresh), keys, 'workshop');
    assert.deepStrictEqual(after, before, 'the solution replays on the shared level to the same state');
    await fresh.focus('#canvas');
    await winWithKeys(fresh);
    await fresh.screenshot({ path: path.join(outDir, 'workshop-shared-playing.png') });
    const freshKeys = await fresh.evaluate(() => Module.ccall('brimvale_workshop_keys', 'string', [], []));
    assert.strictEqual(simJson(picture, freshKeys, 'workshop').goalReached, true, 'the win on the shared level replays');
    const edit = await fresh.$eval('#edit', (e) => ({ hidden: e.hidden, href: e.href }));
    assert.deepStrictEqual(edit, { hidden: false, href: link.replace('index.html', 'editor.html') },
                           'the game page offers the level to the editor');
    const editor = await openEditor(browser, edit.href, lines);
    assert.strictEqual(await editor.evaluate(() => window.workshop.exportText()), source,
                       'the editor opens the shared level');
    await Promise.all([fresh.close(), editor.close()]);

    // A shipped 32 x 16 level, imported and exported unchanged; its link's length.
    const shipped = path.join(sourceRoot, 'content', 'levels', 'aim.map');
    const input = await page.$('#import');
    await input.uploadFile(shipped);
    await page.waitForFunction(() => window.workshop.level.width === 32, WAIT);
    assert.strictEqual(await page.evaluate(() => window.workshop.exportText()), fs.readFileSync(shipped, 'utf8'),
                       'import and export keep a shipped level byte for byte');
    await judged(Number(/^goal: (\d+)$/m.exec(fs.readFileSync(shipped, 'utf8'))[1]));
    await page.$eval('#share-link', (e) => { e.value = ''; });
    await page.click('#share');
    await page.waitForFunction(() => /#level=/.test(document.getElementById('share-link').value), WAIT);
    report.linkLength32x16 = (await page.$eval('#share-link', (e) => e.value)).length;
    await page.screenshot({ path: path.join(outDir, 'workshop-editor.png') });

    // The judge's warnings are brimvale-map check's: the player start painted over.
    await page.click('#tools [data-tool=floor]');
    const start = await page.evaluate(() => window.workshop.level.cells.indexOf('@'));
    [x, y] = await cellPoint(page, start % 32, Math.floor(start / 32));
    await page.mouse.click(x, y);
    await page.waitForFunction(() => /warning/.test(document.getElementById('check').textContent), WAIT);
    const shown = await page.$$eval('#check li', (all) => all.map((e) => e.textContent));
    const noStart = path.join(outDir, 'workshop-no-start.map');
    fs.writeFileSync(noStart, await page.evaluate(() => window.workshop.exportText()));
    execFileSync(path.join(gameDir, 'brimvale-map'), ['compile', noStart, compiled]);
    let checked = '';
    try {
        execFileSync(path.join(gameDir, 'brimvale-map'), ['check', compiled], { encoding: 'utf8' });
    } catch (e) {
        checked = e.stdout;  // exit status 1: warnings
    }
    const warnings = checked.split('\n').filter((l) => /^\s*warning: /.test(l)).map((l) => l.trim());
    assert.ok(warnings.length > 0, checked);
    assert.deepStrictEqual(shown, warnings, 'the judge shows the warnings of brimvale-map check');

    // The editor's address keeps the level: a reload brings it back.
    const kept = await page.evaluate(() => window.workshop.exportText());
    await page.waitForFunction(async () => location.hash === await levelLink.encode(window.workshop.exportText()), WAIT);
    await page.reload();
    await page.waitForFunction(() => !document.getElementById('play').disabled && window.workshop.level.width === 32, WAIT);
    assert.strictEqual(await page.evaluate(() => window.workshop.exportText()), kept, 'a reload keeps the level');

    // The overview camera shows a shipped 32 x 16 level whole, not a 32 x 32 or 64 x 8 one.
    for (const [width, height, warned] of [[32, 16, false], [32, 32, true], [64, 8, true], [16, 16, false]]) {
        await page.select('#width', String(width));
        await page.select('#height', String(height));
        assert.strictEqual(await page.$eval('#size-warning', (e) => !e.hidden), warned,
                           `${width} x ${height}: the overview warning ${warned ? 'shown' : 'hidden'}`);
    }
    await page.close();
}

// Wrong links: a message, and the game is not even downloaded.
async function wrongLinks(browser, url, lines) {
    const cases = [
        { name: 'not base64url', fragment: '#level=abc$def', message: /damaged/ },
        { name: 'cut short', fragment: null, message: /damaged/ },
        { name: 'oversize', fragment: `#level=${'A'.repeat(20000)}`, message: /too long/ },
        { name: 'a bomb', fragment: null, message: /too big/ },
    ];
    // Real deflated data, cut in the middle; and a small link unpacking to far too much.
    const zlib = require('zlib');
    const b64 = (buf) => buf.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    const whole = b64(zlib.deflateRawSync(Buffer.from('title: x\ngoal: 5\nmap:\n' + '....\n'.repeat(4).repeat(40))));
    cases[1].fragment = `#level=${whole.slice(0, whole.length >> 1)}`;
    cases[3].fragment = `#level=${b64(zlib.deflateRawSync(Buffer.alloc(1 << 20, 46)))}`;
    for (const c of cases) {
        const page = await browser.newPage();
        listen(page, lines);
        const asked = [];
        page.on('request', (r) => asked.push(new URL(r.url()).pathname));
        await page.goto(`${url}/index.html${c.fragment}`);
        await page.waitForFunction(() => !document.getElementById('status').hidden &&
                                   /link/.test(document.getElementById('message').textContent), WAIT);
        const shown = await page.$eval('#message', (e) => e.textContent);
        assert.match(shown, c.message, `${c.name}: ${shown}`);
        assert.ok(!asked.some((p) => /brimvale\.(wasm|data|js)$/.test(p)), `${c.name}: the game is not loaded (${asked})`);
        assert.strictEqual(await page.evaluate(() => !!(window.Module && window.Module.gameStarted)), false);
        await page.close();
    }
    // A link to text that is not a level: the game's compiler says why.
    const page = await browser.newPage();
    listen(page, lines);
    const b64text = Buffer.from(zlib.deflateRawSync(Buffer.from('title: x\nmap:\n....\n'))).toString('base64')
        .replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    await page.goto(`${url}/index.html#level=${b64text}`);
    await page.waitForFunction(() => /cannot be played/.test(document.getElementById('message').textContent), WAIT);
    assert.match(await page.$eval('#message', (e) => e.textContent), /no "goal:" line/);
    assert.strictEqual(await page.evaluate(() => Module._brimvale_menu()), 1, 'the game stays on its title');
    await page.close();
}

// A phone: cells painted by touching them and by a finger drawn across the grid.
async function phone(browser, url, lines) {
    const page = await openEditor(browser, `${url}/editor.html`, lines, (p) => p.emulate(KnownDevices['Pixel 5']));
    await page.tap('#tools [data-tool=breakable]');
    let [x, y] = await cellPoint(page, 2, 2);
    await page.touchscreen.tap(x, y);
    assert.strictEqual((await rows(page))[2][2], 'b', 'a touch paints a cell');
    await page.tap('#tools [data-tool=void]');
    [x, y] = await cellPoint(page, 1, 4);
    const finger = await page.touchscreen.touchStart(x, y);
    [x, y] = await cellPoint(page, 6, 4);
    await finger.move(x, y);
    await finger.end();
    assert.strictEqual((await rows(page))[4].slice(1, 7), '______', 'a drawn finger paints every cell it crosses');
    await page.screenshot({ path: path.join(outDir, 'workshop-phone.png') });
    await page.close();
}

async function main() {
    fs.mkdirSync(outDir, { recursive: true });
    const { server, url } = await serve(siteDir);
    const browser = await launch();
    const lines = [];
    const report = {};
    try {
        await paintPlayShare(browser, url, lines, report);
        await wrongLinks(browser, url, lines);
        await phone(browser, url, lines);
        const errors = lines.filter((l) => /^pageerror|^error/.test(l) && !/Failed to load resource/.test(l));
        assert.deepStrictEqual(errors, [], 'no error in the pages');
    } catch (e) {
        fs.writeFileSync(path.join(outDir, 'workshop-console.txt'), lines.join('\n'));
        throw e;
    } finally {
        await browser.close();
        server.close();
    }
    console.log(JSON.stringify(report));
}

main().catch((e) => {
    console.error(e);
    process.exit(1);
});
