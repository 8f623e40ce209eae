// Linear blend skinning: the four weighted bones of a vertex, as one matrix that takes the mesh's
// bind-pose position straight to world space. Included by the vertex shaders built with SKINNED 1.
uniform mat4 uBones[48];

mat4 SkinMatrix(vec4 joints, vec4 weights) {
    return uBones[int(joints.x)] * weights.x + uBones[int(joints.y)] * weights.y +
           uBones[int(joints.z)] * weights.z + uBones[int(joints.w)] * weights.w;
}
