throw new Error('this chunk cannot run');
