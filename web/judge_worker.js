// The workshop's judge in a worker: each level is checked at once, then solved. The editor
// ends the worker when a newer level arrives during a long search.
'use strict';

let ready = false;
let waiting = null;
self.Module = {
    print: () => {},
    printErr: () => {},
    onRuntimeInitialized: () => {
        ready = true;
        if (waiting) judge(waiting);
    },
};
importScripts('brimvale-judge.js');

function judge({ id, source }) {
    const call = (name) => JSON.parse(self.Module.ccall(name, 'string', ['string'], [source]));
    const check = call('brimvale_check');
    self.postMessage({ id, check });
    if (!check.error) self.postMessage({ id, solve: call('brimvale_solve') });
}

self.onmessage = (e) => {
    if (ready) judge(e.data);
    else waiting = e.data;
};
