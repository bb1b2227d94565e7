// Frames per second of every level and the title, drawn by the game's own frame code. The
// results go into the page and, as one JSON line, to the console (for scripts/web --bench).
'use strict';

(function () {
    const results = document.getElementById('results');
    const framesPerLevel = Number(new URLSearchParams(location.search).get('frames')) || 300;

    function measure(index) {
        const M = window.Module;
        M._brimvale_show_level(index, 3.0);
        for (let i = 0; i < 20; ++i) M._brimvale_draw_frame();  // warm up
        M._brimvale_read_frame(1, 1);
        const start = performance.now();
        for (let i = 0; i < framesPerLevel; ++i) {
            M._brimvale_draw_frame();
            M._brimvale_read_frame(1, 1);
        }
        const ms = (performance.now() - start) / framesPerLevel;
        return { level: index < 0 ? 'title' : index + 1, ms: ms, fps: 1000 / ms };
    }

    function run() {
        const M = window.Module;
        M._brimvale_take_clock();
        const rows = [measure(-1)];
        for (let i = 0; i < M._brimvale_level_count(); ++i) rows.push(measure(i));
        results.textContent = rows.map((r) => `${String(r.level).padEnd(6)} ${r.ms.toFixed(2)} ms  ${r.fps.toFixed(0)} fps`).join('\n');
        console.log('brimvale-bench ' + JSON.stringify(rows));
    }

    const wait = setInterval(() => {
        if (window.Module && window.Module.gameStarted && window.Module._brimvale_passes() > 5) {
            clearInterval(wait);
            run();
        }
    }, 100);
})();
