// The level workshop: a level painted cell by cell, its source text (the format of
// content/levels) imported and exported byte for byte, played at once in the game below,
// judged in a worker by the map checker and the solver, and shared as a link.
'use strict';

(function () {
    const $ = (id) => document.getElementById(id);
    const SIDES = [4, 8, 16, 32, 64];
    // Symbols with a fixed meaning (the format's); legends take others.
    const FIXED = { floor: '.', stone: '#', breakable: 'b', void: '_', player: '@' };
    const RESERVED = '.#b _@*o';
    const LEGEND_SYMBOLS = 'dlefghijkmnpqrstuvwxyzacLDEFGHIJKMNPQRSTUVWXYZ0123456789';
    const TOOLS = ['floor', 'stone', 'breakable', 'void', 'player', 'light', 'dark'];

    // The level: settings, the leading comment lines, the legend, and the rows as on screen
    // (top row first), one symbol a cell.
    function blankLevel(width = 16, height = 16) {
        const level = { notes: [], title: 'My level', goal: 80, bombs: 0, lights: 0, legend: [],
                        width, height, cells: [] };
        for (let y = 0; y < height; ++y) {
            for (let x = 0; x < width; ++x) {
                const edge = x === 0 || y === 0 || x === width - 1 || y === height - 1;
                level.cells.push(edge ? '#' : '.');
            }
        }
        level.cells[(height >> 1) * width + (width >> 1)] = '@';
        return level;
    }
    let level = blankLevel();
    let tool = 'stone';
    let cursor = { x: 1, y: 1 };
    const undoStack = [];
    const redoStack = [];
    let solution = null;  // the keys of the last win, for the level as it was then

    // What a symbol is: { kind, strength } with kind one of TOOLS.
    function cellOf(symbol) {
        switch (symbol) {
            case '.': return { kind: 'floor' };
            case '#': return { kind: 'stone' };
            case 'b': return { kind: 'breakable' };
            case ' ': case '_': return { kind: 'void' };
            case '@': return { kind: 'player' };
            case '*': return { kind: 'light', strength: 1 };
            case 'o': return { kind: 'dark', strength: 1 };
            default: {
                const entry = level.legend.find((e) => e.symbol === symbol);
                return entry ? { kind: entry.kind === 'light' ? 'light' : 'dark', strength: Number(entry.strength) }
                    : { kind: 'void' };
            }
        }
    }
    // The symbol that paints `kind` with `strength`, adding a legend line when needed.
    function symbolFor(kind, strength) {
        if (FIXED[kind]) return FIXED[kind];
        if (strength >= 1) return kind === 'light' ? '*' : 'o';
        const legendKind = kind === 'light' ? 'light' : 'dark';
        const found = level.legend.find((e) => e.kind === legendKind && Number(e.strength) === strength);
        if (found) return found.symbol;
        const taken = new Set(level.legend.map((e) => e.symbol));
        const order = kind === 'light' ? LEGEND_SYMBOLS.replace('l', '').replace(/^/, 'l') : LEGEND_SYMBOLS;
        const symbol = [...order].find((c) => !taken.has(c));
        if (!symbol) return null;
        level.legend.push({ symbol, kind: legendKind, strength: String(strength) });
        return symbol;
    }

    // The source text, in the order and spelling of content/levels.
    function exportText(l = level) {
        const used = new Set(l.cells);
        const lines = [...l.notes, `title: ${l.title}`, `goal: ${l.goal}`];
        if (l.bombs > 0) lines.push(`bombs: ${l.bombs}`);
        if (l.lights > 0) lines.push(`lights: ${l.lights}`);
        for (const e of l.legend) {
            if (used.has(e.symbol) || e.imported) lines.push(`legend: ${e.symbol} ${e.kind} ${e.strength}`);
        }
        lines.push('map:');
        for (let y = 0; y < l.height; ++y) lines.push(l.cells.slice(y * l.width, (y + 1) * l.width).join(''));
        return lines.join('\n') + '\n';
    }

    // A source text read back: { level } or { error }. The game's compiler has the last word
    // (the judge and Play report what it finds); this reads what the editor can show.
    function importText(text) {
        const lines = text.replace(/\r\n/g, '\n').split('\n');
        const l = { notes: [], title: '', goal: 0, bombs: 0, lights: 0, legend: [], width: 0, height: 0, cells: [] };
        let i = 0;
        for (; i < lines.length; ++i) {
            const t = lines[i].trim();
            if (t === '' || t.startsWith('#')) {
                l.notes.push(lines[i]);
                continue;
            }
            const colon = t.indexOf(':');
            if (colon < 0) return { error: `line ${i + 1}: expected "key: value"` };
            const key = t.slice(0, colon).trim();
            const value = t.slice(colon + 1).trim();
            if (key === 'map') break;
            if (key === 'title') l.title = value;
            else if (key === 'goal' || key === 'bombs' || key === 'lights') {
                if (!/^\d+$/.test(value) || Number(value) > 255) return { error: `line ${i + 1}: ${key} must be a whole number from 0 to 255` };
                l[key] = Number(value);
            } else if (key === 'legend') {
                const m = /^(\S) (light|dark) (\S+)$/.exec(value);
                if (!m || RESERVED.includes(m[1]) || !(Number(m[3]) > 0 && Number(m[3]) <= 1)) {
                    return { error: `line ${i + 1}: expected "legend: SYMBOL light|dark STRENGTH"` };
                }
                l.legend.push({ symbol: m[1], kind: m[2], strength: m[3], imported: true });
            } else return { error: `line ${i + 1}: unknown key "${key}"` };
        }
        if (i >= lines.length) return { error: 'no map: add "map:" followed by the rows' };
        const rows = lines.slice(i + 1);
        while (rows.length && rows[rows.length - 1] === '') rows.pop();
        l.height = rows.length;
        l.width = rows.length ? rows[0].length : 0;
        if (!SIDES.includes(l.width) || !SIDES.includes(l.height)) {
            return { error: `the map is ${l.width} x ${l.height}; each side must be 4, 8, 16, 32 or 64 cells` };
        }
        for (const [r, row] of rows.entries()) {
            if (row.length !== l.width) return { error: `line ${i + 2 + r}: the row has ${row.length} cells, the first row ${l.width}` };
            for (const c of row) {
                if (!RESERVED.includes(c) && !l.legend.some((e) => e.symbol === c)) {
                    return { error: `line ${i + 2 + r}: unknown symbol '${c}'` };
                }
                l.cells.push(c);
            }
        }
        return { level: l };
    }

    // Undo and redo keep whole levels: 64 x 64 cells are small.
    const snapshot = () => JSON.stringify(level);
    function remember() {
        undoStack.push(snapshot());
        if (undoStack.length > 500) undoStack.shift();
        redoStack.length = 0;
    }
    function undo() {
        if (!undoStack.length) return;
        redoStack.push(snapshot());
        level = JSON.parse(undoStack.pop());
        changed();
    }
    function redo() {
        if (!redoStack.length) return;
        undoStack.push(snapshot());
        level = JSON.parse(redoStack.pop());
        changed();
    }

    // Painting.
    const grid = $('grid');
    const ctx = grid.getContext('2d');
    let cellPx = 16;
    function paint(x, y) {
        if (x < 0 || y < 0 || x >= level.width || y >= level.height) return false;
        const strength = Math.min(1, Math.max(0.1, Number($('strength').value) || 1));
        const symbol = symbolFor(tool, Math.round(strength * 100) / 100);
        if (!symbol) return false;
        const at = y * level.width + x;
        if (level.cells[at] === symbol) return false;
        if (symbol === '@') level.cells = level.cells.map((c) => (c === '@' ? '.' : c));
        level.cells[at] = symbol;
        return true;
    }
    const colours = { floor: '#cdbf98', stone: '#5b5b63', breakable: '#9c6b3e', void: '#15151c',
                      player: '#cdbf98', light: '#cdbf98', dark: '#cdbf98' };
    function drawGrid() {
        const box = $('grid-box').getBoundingClientRect();
        cellPx = Math.max(6, Math.min(28, Math.floor(Math.min((box.width - 4) / level.width, 640 / level.height))));
        const dpr = window.devicePixelRatio || 1;
        grid.style.width = `${cellPx * level.width}px`;
        grid.style.height = `${cellPx * level.height}px`;
        grid.width = Math.round(cellPx * level.width * dpr);
        grid.height = Math.round(cellPx * level.height * dpr);
        ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
        for (let y = 0; y < level.height; ++y) {
            for (let x = 0; x < level.width; ++x) {
                const cell = cellOf(level.cells[y * level.width + x]);
                const px = x * cellPx, py = y * cellPx;
                ctx.fillStyle = colours[cell.kind];
                ctx.fillRect(px, py, cellPx, cellPx);
                if (cell.kind === 'breakable') {
                    ctx.strokeStyle = '#5a3a1c';
                    ctx.beginPath();
                    ctx.moveTo(px + 2, py + cellPx / 2);
                    ctx.lineTo(px + cellPx - 2, py + cellPx / 2);
                    ctx.stroke();
                }
                if (cell.kind === 'player' || cell.kind === 'light' || cell.kind === 'dark') {
                    const r = cellPx * (cell.kind === 'player' ? 0.4 : 0.15 + 0.25 * cell.strength);
                    ctx.fillStyle = cell.kind === 'player' ? '#3f7fe0' : cell.kind === 'light' ? '#ffd23a' : '#3a1450';
                    ctx.beginPath();
                    ctx.arc(px + cellPx / 2, py + cellPx / 2, r, 0, 2 * Math.PI);
                    ctx.fill();
                }
                ctx.strokeStyle = 'rgba(0,0,0,0.15)';
                ctx.strokeRect(px + 0.5, py + 0.5, cellPx - 1, cellPx - 1);
            }
        }
        if (document.activeElement === grid) {
            ctx.strokeStyle = '#ff3a3a';
            ctx.lineWidth = 2;
            ctx.strokeRect(cursor.x * cellPx + 1, cursor.y * cellPx + 1, cellPx - 2, cellPx - 2);
            ctx.lineWidth = 1;
        }
    }

    // Whether the overview camera (the game's "C" view) shows every cell: the level's corners
    // projected as the game places that camera.
    function fitsOverview(width, height) {
        const eye = [0, 30, -18], centre = [0, 0, -3];
        const f = norm(sub(centre, eye)), s = norm(cross(f, [0, 1, 0])), u = cross(s, f);
        const t = Math.tan(Math.PI / 8);
        for (const [cx, cz] of [[-width / 2, -height / 2], [width / 2, -height / 2],
                                 [-width / 2, height / 2], [width / 2, height / 2]]) {
            const d = sub([cx, 0, cz], eye);
            const depth = dot(d, f);
            if (Math.abs(dot(d, s) / depth) > t * 4 / 3 || Math.abs(dot(d, u) / depth) > t) return false;
        }
        return true;
    }
    const sub = (a, b) => a.map((v, i) => v - b[i]);
    const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
    const norm = (a) => a.map((v) => v / Math.sqrt(dot(a, a)));

    // Everything shown follows the level.
    function changed({ settings = true } = {}) {
        if (settings) {
            $('title').value = level.title;
            $('goal').value = level.goal;
            $('bombs').value = level.bombs;
            $('lights').value = level.lights;
            $('width').value = level.width;
            $('height').value = level.height;
        }
        $('size-warning').hidden = fitsOverview(level.width, level.height);
        $('undo').disabled = !undoStack.length;
        $('redo').disabled = !redoStack.length;
        cursor.x = Math.min(cursor.x, level.width - 1);
        cursor.y = Math.min(cursor.y, level.height - 1);
        drawGrid();
        judge();
        keepInAddress();
    }

    // The level rides in the editor's own address too, so a reload (or the game's "Play
    // again") brings it back and the address is a link to it.
    let addressRead = false, addressTimer = 0;
    function keepInAddress() {
        if (!addressRead) return;
        clearTimeout(addressTimer);
        addressTimer = setTimeout(async () => {
            const fragment = await levelLink.encode(exportText());
            if (fragment.length <= levelLink.MAX_LINK_CHARS) history.replaceState(null, '', fragment);
        }, 500);
    }

    function cellAt(event) {
        const r = grid.getBoundingClientRect();
        return { x: Math.floor((event.clientX - r.left) / cellPx), y: Math.floor((event.clientY - r.top) / cellPx) };
    }
    let stroke = null;  // { before, last } while a pointer paints
    grid.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        grid.focus();
        grid.setPointerCapture(e.pointerId);
        const c = cellAt(e);
        stroke = { before: snapshot(), last: c, changed: paint(c.x, c.y) };
        cursor = { x: Math.max(0, Math.min(level.width - 1, c.x)), y: Math.max(0, Math.min(level.height - 1, c.y)) };
        drawGrid();
    });
    grid.addEventListener('pointermove', (e) => {
        if (!stroke) return;
        const c = cellAt(e);
        // Every cell on the way, however fast the pointer moves.
        const steps = Math.max(Math.abs(c.x - stroke.last.x), Math.abs(c.y - stroke.last.y));
        for (let i = 1; i <= steps; ++i) {
            const x = Math.round(stroke.last.x + (c.x - stroke.last.x) * i / steps);
            const y = Math.round(stroke.last.y + (c.y - stroke.last.y) * i / steps);
            stroke.changed = paint(x, y) || stroke.changed;
        }
        stroke.last = c;
        drawGrid();
    });
    const endStroke = () => {
        if (!stroke) return;
        if (stroke.changed) {
            undoStack.push(stroke.before);
            redoStack.length = 0;
            changed({ settings: false });
        }
        stroke = null;
    };
    grid.addEventListener('pointerup', endStroke);
    grid.addEventListener('pointercancel', endStroke);
    grid.addEventListener('focus', drawGrid);
    grid.addEventListener('blur', drawGrid);

    function chooseTool(name) {
        tool = name;
        for (const b of document.querySelectorAll('#tools button')) {
            b.setAttribute('aria-pressed', String(b.dataset.tool === name));
        }
    }
    for (const b of document.querySelectorAll('#tools button')) {
        b.addEventListener('click', () => chooseTool(b.dataset.tool));
    }

    // Keys on the grid: arrows move the cursor, Space paints there (Shift with an arrow paints
    // as it moves), 1 to 7 choose a tool; anywhere in the editor, Ctrl+Z and Ctrl+Y (or
    // Ctrl+Shift+Z) undo and redo, and P plays.
    function gridKey(e) {
        const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
        if (moves[e.key]) {
            e.preventDefault();
            const [dx, dy] = moves[e.key];
            cursor = { x: Math.max(0, Math.min(level.width - 1, cursor.x + dx)),
                       y: Math.max(0, Math.min(level.height - 1, cursor.y + dy)) };
            if (e.shiftKey) paintAtCursor();
            else drawGrid();
        } else if (e.key === ' ') {
            e.preventDefault();
            paintAtCursor();
        } else if (/^[1-7]$/.test(e.key)) {
            chooseTool(TOOLS[Number(e.key) - 1]);
        }
    }
    function paintAtCursor() {
        const before = snapshot();
        if (paint(cursor.x, cursor.y)) {
            undoStack.push(before);
            redoStack.length = 0;
            changed({ settings: false });
        } else {
            drawGrid();
        }
    }
    const typing = (e) => e.target.matches('input, textarea, select');
    function editorKey(e) {
        const k = e.key.toLowerCase();
        if ((e.ctrlKey || e.metaKey) && k === 'z' && !typing(e)) {
            e.preventDefault();
            if (e.shiftKey) redo();
            else undo();
        } else if ((e.ctrlKey || e.metaKey) && k === 'y' && !typing(e)) {
            e.preventDefault();
            redo();
        } else if (k === 'p' && !e.ctrlKey && !e.metaKey && !e.altKey && !typing(e)) {
            e.preventDefault();
            play();
        }
    }

    // The settings.
    function setting(id, apply) {
        $(id).addEventListener('change', () => {
            const before = snapshot();
            apply($(id).value);
            if (snapshot() !== before) {
                undoStack.push(before);
                redoStack.length = 0;
            }
            changed();
        });
    }
    const whole = (v, lo, hi, old) => (/^\d+$/.test(v.trim()) ? Math.max(lo, Math.min(hi, Number(v))) : old);
    setting('title', (v) => { level.title = v.trim() || level.title; });
    setting('goal', (v) => { level.goal = whole(v, 1, 100, level.goal); });
    setting('bombs', (v) => { level.bombs = whole(v, 0, 255, level.bombs); });
    setting('lights', (v) => { level.lights = whole(v, 0, 255, level.lights); });
    function resize(width, height) {
        const cells = [];
        for (let y = 0; y < height; ++y) {
            for (let x = 0; x < width; ++x) {
                cells.push(x < level.width && y < level.height ? level.cells[y * level.width + x] : '.');
            }
        }
        Object.assign(level, { width, height, cells });
    }
    setting('width', (v) => resize(Number(v), level.height));
    setting('height', (v) => resize(level.width, Number(v)));
    $('undo').addEventListener('click', undo);
    $('redo').addEventListener('click', redo);
    $('new').addEventListener('click', () => {
        remember();
        level = blankLevel(level.width, level.height);
        changed();
    });

    // Import and export of the source text.
    function load(text, whence) {
        const read = importText(text);
        if (read.error) {
            say(`${whence}: ${read.error}`, true);
            return false;
        }
        remember();
        level = read.level;
        solution = null;
        showSolution();
        changed();
        say(`${whence}: ${level.title}, ${level.width} x ${level.height}`);
        return true;
    }
    $('import').addEventListener('change', async () => {
        const file = $('import').files[0];
        if (!file) return;
        if (file.size > levelLink.MAX_SOURCE_BYTES) say(`${file.name}: too big for a level`, true);
        else load(await file.text(), file.name);
        $('import').value = '';
    });
    const fileName = () => (level.title.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '') || 'level');
    function download(name, text) {
        const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
        a.download = name;
        a.click();
        setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    }
    $('export').addEventListener('click', () => download(`${fileName()}.map`, exportText()));
    $('export-keys').addEventListener('click', () => { if (solution) download(`${fileName()}.keys`, solution.keys); });

    function say(text, bad = false) {
        $('note').textContent = text;
        $('note').classList.toggle('bad', bad);
    }

    // Sharing: the link plays the level in the game's page.
    $('share').addEventListener('click', async () => {
        const fragment = await levelLink.encode(exportText());
        const link = new URL(`index.html${fragment}`, location.href).href;
        $('share-link').value = link;
        $('share-box').hidden = false;
        $('share-length').textContent = `${link.length} characters`;
        $('share-open').href = link;
        try {
            await navigator.clipboard.writeText(link);
            say('The link is copied.');
        } catch (e) {
            say('Copy the link from the box.');
        }
    });

    // The judge: checked and solved in a worker as the author paints; a newer level stops
    // the worker's older work.
    let worker = null, asked = 0, busy = false;
    let judgeTimer = 0;
    function judge() {
        clearTimeout(judgeTimer);
        $('verdict').setAttribute('aria-busy', 'true');
        judgeTimer = setTimeout(() => {
            if (busy && worker) {
                worker.terminate();
                worker = null;
            }
            if (!worker) {
                worker = new Worker('judge_worker.js');
                worker.onmessage = (e) => heard(e.data);
                worker.onerror = (e) => {
                    busy = false;
                    $('check').textContent = `The judge stopped (${e.message || 'an error'}).`;
                };
            }
            busy = true;
            worker.postMessage({ id: ++asked, source: exportText() });
        }, 300);
    }
    function list(parent, lines, cls) {
        for (const line of lines) {
            const li = document.createElement('li');
            li.textContent = line;
            if (cls) li.className = cls;
            parent.appendChild(li);
        }
    }
    function heard(answer) {
        if (answer.id !== asked) return;
        const check = $('check');
        if (answer.check) {
            check.textContent = '';
            $('verdict').textContent = answer.check.error ? '' : 'The solver is thinking...';
            if (answer.check.error) {
                list(check, [`The level does not compile: ${answer.check.error}`], 'bad');
                busy = false;
                $('verdict').removeAttribute('aria-busy');
            } else if (!answer.check.warnings.length) {
                list(check, ['The map check finds nothing to warn about.'], 'good');
            } else {
                list(check, answer.check.warnings.map((w) => `warning: ${w}`), 'bad');
            }
        }
        if (answer.solve) {
            busy = false;
            showVerdict(answer.solve);
            $('verdict').removeAttribute('aria-busy');
        }
    }
    let suggested = null;
    // The highest goal the best plan reaches that greedy play does not, at most three points
    // under the best share (the shipped levels' rule allows five).
    function suggestGoal(r) {
        if (r.bestPercent <= r.greedyPercent) return r.bestPercent;
        return Math.min(r.bestPercent, Math.max(r.greedyPercent + 1, r.bestPercent - 3));
    }
    function showVerdict(r) {
        const v = $('verdict');
        v.textContent = '';
        if (r.error) {
            list(v, [`The solver cannot judge it: ${r.error}`], 'bad');
            return;
        }
        const won = r.bestWins || r.greedyWins;
        suggested = Math.max(1, suggestGoal(r));
        const lines = [
            won ? `It can be won: the best plan found lights ${r.bestPercent} % against the goal of ${r.goalPercent} %.`
                : `No plan found wins it: the best lights ${r.bestPercent} % against the goal of ${r.goalPercent} %.`,
            r.greedyWins ? `Greedy play wins it (${r.greedyPercent} % in ${r.greedyActions} actions): no thought needed.`
                : `Greedy play does not win it (it reaches ${r.greedyPercent} %).`,
            `Winning ideas: ${r.ideaCount}${r.ideasCapped ? ' or more' : ''}` +
                r.ideas.map((idea) => ` (${idea.opened} walls opened, ${idea.drained} sources drained, ` +
                                      `${idea.lights.length} lights set: ${idea.percent} %)`).join(','),
            `Search effort: ${r.effort < 0 ? 'no winning placement' : `${r.effort} light placements per winning one`} ` +
                `(${r.evaluations} evaluations, ${r.worldRuns} plans played).`,
            `Suggested goal: ${suggested} %.`,
        ];
        list(v, lines);
        v.dataset.greedyWins = String(r.greedyWins);
        v.dataset.wins = String(won);
        $('use-goal').hidden = suggested === level.goal;
    }
    $('use-goal').addEventListener('click', () => {
        if (suggested === null) return;
        remember();
        level.goal = suggested;
        changed();
    });

    // Play: the level in the game below, from memory; back to the editor as it was.
    let playing = false;
    const stage = $('stage');
    function play() {
        const M = window.Module;
        if (!M || !M.gameStarted || playing) {
            say('The game is still loading.', true);
            return;
        }
        const text = exportText();
        const error = M.ccall('brimvale_play_source', 'string', ['string'], [text]);
        if (error) {
            say(`The level cannot be played: ${error}`, true);
            return;
        }
        playing = true;
        playedText = text;
        document.body.classList.add('playing');
        $('canvas').focus();
        M.resumeMainLoop();
        requestAnimationFrame(watch);
    }
    let playedText = '';
    function watch() {
        if (!playing) return;
        const M = window.Module;
        // "Quit" in the pause menu leaves the level for the title: back to the editor.
        if (M._brimvale_menu() === 1) {
            back();
            return;
        }
        if (M._brimvale_goal_reached() && (!solution || solution.text !== playedText || !solution.won)) {
            solution = { text: playedText, won: true,
                         keys: M.ccall('brimvale_workshop_keys', 'string', [], []) };
            showSolution();
        }
        requestAnimationFrame(watch);
    }
    function showSolution() {
        $('solution').textContent = solution
            ? `Won: the solution is recorded (${solution.keys.split('\n').filter((l) => /^\d/.test(l)).length} key lines).`
            : '';
        $('export-keys').hidden = !solution;
    }
    function back() {
        if (!playing) return;
        playing = false;
        const M = window.Module;
        M._brimvale_leave_level();
        M.pauseMainLoop();
        document.body.classList.remove('playing');
        grid.focus();
        changed({ settings: false });
    }
    $('play').addEventListener('click', play);
    $('back').addEventListener('click', back);
    // While the editor is shown the game hears no key (its window library listens first on
    // the window, so the editor's keys are handled here); in play, Enter after a win (or F2 at
    // any time) comes back here.
    const keepFromGame = (e) => {
        if (!playing) {
            if (e.target === grid) gridKey(e);
            if (!e.defaultPrevented) editorKey(e);
            e.stopImmediatePropagation();
            return;
        }
        const M = window.Module;
        if (e.type === 'keydown' && (e.key === 'F2' || (e.key === 'Enter' && M._brimvale_goal_reached()))) {
            e.preventDefault();
            e.stopImmediatePropagation();
            back();
        }
    };
    window.addEventListener('keydown', keepFromGame, true);
    window.addEventListener('keyup', (e) => { if (!playing) e.stopImmediatePropagation(); }, true);
    // The game's start ends in its title loop: held until a level is played.
    window.onBrimvaleStarted = () => {
        window.Module.pauseMainLoop();
        $('play').disabled = false;
        grid.focus();
    };

    // A level arriving in the address (the game page's "Open in the editor").
    async function fromAddress() {
        const got = await levelLink.decode(location.hash);
        addressRead = true;
        if (!got) return;
        if (got.error) say(got.error, true);
        else load(got.source, 'From the link');
    }

    window.workshop = { exportText, importText: (t) => load(t, 'Imported'), get solution() { return solution; },
                        get level() { return level; }, fitsOverview };
    chooseTool('stone');
    changed();
    window.addEventListener('resize', drawGrid);
    fromAddress();
})();
